// What the links of an advisor answer do: open the item detail panel or search
// the Item Browser, both on the Item Browser tab.
import { create } from "zustand";
import { useAppStore } from "@/state/appStore";

interface ItemLinkState {
  selectedItemId: number | null;
  isDetailPanelOpen: boolean;
  searchQuery: string;
}

/** Stand-in for the Item Browser's own state until that view keeps it. */
export const useItemLinkStore = create<ItemLinkState>(() => ({
  selectedItemId: null,
  isDetailPanelOpen: false,
  searchQuery: "",
}));

export function openItemDetail(itemId: number): void {
  useItemLinkStore.setState({ selectedItemId: itemId, isDetailPanelOpen: true });
  useAppStore.getState().setActiveTab("items");
}

export function searchItemBrowser(query: string): void {
  useItemLinkStore.setState({ searchQuery: query });
  useAppStore.getState().setActiveTab("items");
}
