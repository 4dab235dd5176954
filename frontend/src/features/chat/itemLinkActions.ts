// What the links of an advisor answer do: open the item detail panel or search
// the Item Browser, both on the Item Browser tab.
import { useItemBrowserStore } from "@/features/gear";
import { useAppStore } from "@/state/appStore";

export function openItemDetail(itemId: number): void {
  useItemBrowserStore.getState().openItemDetail(itemId);
  useAppStore.getState().setActiveTab("items");
}

export function searchItemBrowser(query: string): void {
  useItemBrowserStore.getState().setSearchQuery(query);
  useAppStore.getState().setActiveTab("items");
}
