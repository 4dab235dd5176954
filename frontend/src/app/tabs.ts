// The dashboard's tabs: identifiers, labels and their views, loaded on demand.
import { lazy, type ComponentType, type LazyExoticComponent } from "react";

export type TabId =
  | "overview"
  | "ahscanner"
  | "characteradvisor"
  | "gameplan"
  | "raidadvisor"
  | "items"
  | "inventory"
  | "history"
  | "scanhistory"
  | "chathistory"
  | "backups"
  | "advisor";

export interface TabDefinition {
  id: TabId;
  label: string;
  /** The sidebar shows a button for it (the advisor chat is reached from other views). */
  inSidebar: boolean;
  view: LazyExoticComponent<ComponentType>;
}

export const tabs: readonly TabDefinition[] = [
  { id: "overview", label: "Overview", inSidebar: true, view: lazy(() => import("@/features/overview/OverviewView")) },
  { id: "ahscanner", label: "AH Scanner", inSidebar: true, view: lazy(() => import("@/features/ahscanner/AHScannerView")) },
  { id: "characteradvisor", label: "Gear Advisor", inSidebar: true, view: lazy(() => import("@/features/gearadvisor/GearAdvisorView")) },
  { id: "gameplan", label: "Game Plan", inSidebar: true, view: lazy(() => import("@/features/gameplan/GamePlanView")) },
  { id: "raidadvisor", label: "Raid Advisor", inSidebar: true, view: lazy(() => import("@/features/raidadvisor/RaidAdvisorView")) },
  { id: "items", label: "Item Browser", inSidebar: true, view: lazy(() => import("@/features/itembrowser/ItemBrowserView")) },
  { id: "inventory", label: "Inventory", inSidebar: true, view: lazy(() => import("@/features/inventory/InventoryView")) },
  { id: "history", label: "Gold History", inSidebar: true, view: lazy(() => import("@/features/goldhistory/GoldHistoryView")) },
  { id: "scanhistory", label: "Scan History", inSidebar: true, view: lazy(() => import("@/features/scanhistory/ScanHistoryView")) },
  { id: "chathistory", label: "Chat History", inSidebar: true, view: lazy(() => import("@/features/chathistory/ChatHistoryView")) },
  { id: "backups", label: "Backups", inSidebar: true, view: lazy(() => import("@/features/backups/BackupsView")) },
  { id: "advisor", label: "AI Advisor", inSidebar: false, view: lazy(() => import("@/features/advisor/AdvisorView")) },
];

export function tabDefinition(id: TabId): TabDefinition {
  return tabs.find((tab) => tab.id === id) ?? tabs[0]!;
}
