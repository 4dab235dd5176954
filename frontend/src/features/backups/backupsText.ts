// Texts of the data-file copies: what a copy holds and what a wipe took.
import type { AccountCopies, DataFileCopy, WipeReport } from "@/bridge";
import { formatNumber } from "@/lib/format";

const plural = (count: number, one: string, many: string) => `${formatNumber(count)} ${count === 1 ? one : many}`;

/** "12 characters · 40,000 scan items · 30 days of prices" */
export function copyContents(copy: Pick<DataFileCopy, "characters" | "scanItems" | "scanDays">): string {
  const parts = [plural(copy.characters, "character", "characters")];
  if (copy.scanItems > 0) parts.push(plural(copy.scanItems, "scan item", "scan items"));
  if (copy.scanDays > 0) parts.push(`${plural(copy.scanDays, "day", "days")} of prices`);
  return parts.join(" · ");
}

/** Bytes as the file manager shows them: "8.1 MB", "640 KB", "12 B". */
export function formatBytes(bytes: number): string {
  if (bytes < 1000) return `${Math.max(0, Math.round(bytes))} B`;
  if (bytes < 1_000_000) return `${Math.round(bytes / 1000)} KB`;
  if (bytes < 1_000_000_000) return `${(bytes / 1_000_000).toFixed(1)} MB`;
  return `${(bytes / 1_000_000_000).toFixed(2)} GB`;
}

/** A copy's time in the player's own clock: "15 Dec 2026, 13:45". */
export function copyTime(unixSeconds: number): string {
  return new Date(unixSeconds * 1000).toLocaleString(undefined, {
    day: "numeric",
    month: "short",
    year: "numeric",
    hour: "2-digit",
    minute: "2-digit",
  });
}

/** What the wipe took, in one sentence: "12 characters and 39,600 scan items are gone." */
export function wipeLoss(report: WipeReport): string {
  const lost: string[] = [];
  if (report.lostCharacters > 0) lost.push(plural(report.lostCharacters, "character", "characters"));
  if (report.lostScanItems > 0) lost.push(plural(report.lostScanItems, "scan item", "scan items"));
  if (report.lostScanDays > 0) lost.push(`${plural(report.lostScanDays, "day", "days")} of prices`);
  if (lost.length === 0) return "Most of its data is gone.";
  const list = lost.length === 1 ? lost[0] : `${lost.slice(0, -1).join(", ")} and ${lost[lost.length - 1]}`;
  // "1 character is gone", "1 day of prices is gone"; anything more "are".
  const single = lost.length === 1 && report.lostCharacters + report.lostScanItems + report.lostScanDays === 1;
  return `${list} ${single ? "is" : "are"} gone.`;
}

/**
 * The accounts whose newest copy looks wiped, with what it lost against the
 * newest good copy. Read from the list rather than only from the program's
 * event, so a wipe found before the page was open (or by the developer
 * server, which sends no such event) still shows.
 */
export function currentWipes(accounts: AccountCopies[]): WipeReport[] {
  const wipes: WipeReport[] = [];
  for (const { account, copies } of accounts) {
    const newest = copies[0];
    const good = copies.find((copy) => !copy.wiped);
    if (!newest?.wiped || !good) continue;
    wipes.push({
      account,
      lostCharacters: Math.max(0, good.characters - newest.characters),
      lostScanItems: Math.max(0, good.scanItems - newest.scanItems),
      lostScanDays: Math.max(0, good.scanDays - newest.scanDays),
      newestGood: good,
    });
  }
  return wipes;
}

/** The sizes offered for the copies' budget, in megabytes; a stored other value stays on the list. */
export function budgetChoices(currentMB: number): number[] {
  const choices = new Set([100, 250, 500, 1024, 2048, 5120]);
  if (Number.isInteger(currentMB) && currentMB > 0) choices.add(currentMB);
  return [...choices].sort((a, b) => a - b);
}

/** "500 MB", "1 GB", "1.5 GB": a budget in megabytes as a player reads it. */
export function formatBudget(megabytes: number): string {
  if (megabytes < 1024) return `${megabytes} MB`;
  const gigabytes = megabytes / 1024;
  return `${Number.isInteger(gigabytes) ? gigabytes : gigabytes.toFixed(1)} GB`;
}
