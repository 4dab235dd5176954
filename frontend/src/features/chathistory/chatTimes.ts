// Chat History's times and the choice of the next session after a delete.
import type { ChatSession } from "@/bridge";

const older = new Intl.DateTimeFormat("en-US", { weekday: "short", month: "short", day: "numeric", hour: "numeric", minute: "2-digit" });
const full = new Intl.DateTimeFormat("en-US", { weekday: "long", year: "numeric", month: "long", day: "numeric", hour: "numeric", minute: "2-digit" });

/** "Just now", "5m ago", "3h ago", "2d ago" up to six days, then "Mon, Mar 4, 2:05 PM". */
export function sessionTime(unixSeconds: number, nowMs: number = Date.now()): string {
  const seconds = Math.max(0, Math.floor(nowMs / 1000 - unixSeconds));
  if (seconds < 60) return "Just now";
  if (seconds < 3600) return `${Math.floor(seconds / 60)}m ago`;
  if (seconds < 86400) return `${Math.floor(seconds / 3600)}h ago`;
  const days = Math.floor(seconds / 86400);
  if (days <= 6) return `${days}d ago`;
  return older.format(new Date(unixSeconds * 1000));
}

/** A session's creation date in full. */
export function sessionDate(unixSeconds: number): string {
  return full.format(new Date(unixSeconds * 1000));
}

/**
 * The session to select after `deleted` is gone from `before`: the one that
 * followed it, or the one before it when it was the last; null when none remains.
 */
export function nextSelection(before: readonly ChatSession[], deleted: string, selected: string | null): string | null {
  if (selected !== deleted) return selected;
  const index = before.findIndex((s) => s.id === deleted);
  const remaining = before.filter((s) => s.id !== deleted);
  if (remaining.length === 0) return null;
  return (remaining[Math.min(Math.max(index, 0), remaining.length - 1)] ?? remaining[0]!).id;
}
