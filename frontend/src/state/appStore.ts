import { create } from "zustand";
import type { TabId } from "@/app/tabs";
import * as nav from "./navigation";

interface AppState extends nav.TabHistory {
  /** Start-up has finished: the page may leave "Loading...". */
  isInitialized: boolean;

  setInitialized: (isInitialized: boolean) => void;
  setActiveTab: (tab: TabId) => void;
  goBack: () => void;
  goForward: () => void;
}

export const useAppStore = create<AppState>((set, get) => ({
  isInitialized: false,
  ...nav.initialHistory,

  setInitialized: (isInitialized) => set({ isInitialized }),
  setActiveTab: (tab) => set(nav.selectTab(get(), tab)),
  goBack: () => set(nav.goBack(get())),
  goForward: () => set(nav.goForward(get())),
}));
