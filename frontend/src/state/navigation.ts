// Tab history of the dashboard, as plain functions over an immutable record.
import type { TabId } from "@/app/tabs";

export interface TabHistory {
  activeTab: TabId;
  tabHistory: TabId[];
  tabHistoryIndex: number;
}

export const initialHistory: TabHistory = { activeTab: "overview", tabHistory: ["overview"], tabHistoryIndex: 0 };

/** Selecting another tab drops the forward part, appends the tab and moves to it. */
export function selectTab(history: TabHistory, tab: TabId): TabHistory {
  if (tab === history.activeTab) return history;
  const kept = history.tabHistory.slice(0, history.tabHistoryIndex + 1);
  kept.push(tab);
  return { activeTab: tab, tabHistory: kept, tabHistoryIndex: kept.length - 1 };
}

export function canGoBack(history: TabHistory): boolean {
  return history.tabHistoryIndex > 0;
}

export function canGoForward(history: TabHistory): boolean {
  return history.tabHistoryIndex < history.tabHistory.length - 1;
}

function moveTo(history: TabHistory, index: number): TabHistory {
  const tab = history.tabHistory[index];
  if (tab === undefined) return history;
  return { ...history, activeTab: tab, tabHistoryIndex: index };
}

export function goBack(history: TabHistory): TabHistory {
  return canGoBack(history) ? moveTo(history, history.tabHistoryIndex - 1) : history;
}

export function goForward(history: TabHistory): TabHistory {
  return canGoForward(history) ? moveTo(history, history.tabHistoryIndex + 1) : history;
}
