// The Item Browser's filters and the item detail panel (open over any tab).
import { create } from "zustand";
import { titleCaseClass } from "./classes";
import { ALL, type BrowserFilters, type BrowserSortKey, type SortOrder } from "./itemBrowser";
import { specsOfClass } from "./specs";

export const INITIAL_BROWSER_FILTERS: BrowserFilters = {
  searchQuery: "",
  selectedSlot: ALL,
  selectedClass: ALL,
  selectedSpec: ALL,
  minQuality: 2,
  selectedPhase: ALL,
  sortBy: "itemLevel",
  sortOrder: "desc",
};

export const BROWSER_PAGE_SIZE = 50;

interface ItemBrowserState extends BrowserFilters {
  page: number;
  pageSize: number;
  selectedItemId: number | null;
  isDetailPanelOpen: boolean;

  setSearchQuery: (searchQuery: string) => void;
  setSlot: (slot: string) => void;
  /** A class the chosen specialisation does not belong to clears the specialisation. */
  setClass: (className: string) => void;
  /** A specialisation also sets its class and sorts by relevance; "ALL" sorts by item level. */
  setSpec: (specId: string) => void;
  setMinQuality: (minQuality: number) => void;
  setPhase: (phase: string) => void;
  setSortBy: (sortBy: BrowserSortKey) => void;
  setSortOrder: (sortOrder: SortOrder) => void;
  setPage: (page: number) => void;
  resetFilters: () => void;
  openItemDetail: (itemId: number) => void;
  closeItemDetail: () => void;
}

export const useItemBrowserStore = create<ItemBrowserState>((set, get) => {
  // Every filter change starts again at the first page.
  const filter = (change: Partial<BrowserFilters>) => set({ ...change, page: 1 });
  return {
    ...INITIAL_BROWSER_FILTERS,
    page: 1,
    pageSize: BROWSER_PAGE_SIZE,
    selectedItemId: null,
    isDetailPanelOpen: false,

    setSearchQuery: (searchQuery) => filter({ searchQuery }),
    setSlot: (selectedSlot) => filter({ selectedSlot }),
    setClass: (selectedClass) => {
      const spec = get().selectedSpec;
      const keepsSpec = spec === ALL || specsOfClass(selectedClass).some((s) => s.id === spec);
      filter(keepsSpec ? { selectedClass } : { selectedClass, selectedSpec: ALL, sortBy: "itemLevel" });
    },
    setSpec: (selectedSpec) => {
      if (selectedSpec === ALL) return filter({ selectedSpec, sortBy: "itemLevel" });
      filter({ selectedSpec, selectedClass: titleCaseClass(selectedSpec.split("-")[0]), sortBy: "relevance" });
    },
    setMinQuality: (minQuality) => filter({ minQuality }),
    setPhase: (selectedPhase) => filter({ selectedPhase }),
    setSortBy: (sortBy) => filter({ sortBy }),
    setSortOrder: (sortOrder) => filter({ sortOrder }),
    setPage: (page) => set({ page: Number.isInteger(page) && page >= 1 ? page : 1 }),
    resetFilters: () => filter({ ...INITIAL_BROWSER_FILTERS }),
    openItemDetail: (selectedItemId) => set({ selectedItemId, isDetailPanelOpen: true }),
    closeItemDetail: () => set({ isDetailPanelOpen: false }),
  };
});
