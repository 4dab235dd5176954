import { readString, writeString } from "@/state/storage";

export const SIDEBAR_COLLAPSED_KEY = "sidebarCollapsed";
export const SIDEBAR_WIDTH = { collapsed: 56, expanded: 208 } as const;

/** Missing (first run) or unreadable means collapsed; only "false" expands. */
export function readSidebarCollapsed(): boolean {
  return readString(SIDEBAR_COLLAPSED_KEY) !== "false";
}

export function storeSidebarCollapsed(collapsed: boolean): void {
  writeString(SIDEBAR_COLLAPSED_KEY, collapsed ? "true" : "false");
}
