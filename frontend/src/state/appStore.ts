import { create } from "zustand";
import { call, errorText } from "@/bridge";
import type { AccountData } from "@/bridge";
import type { TabId } from "@/app/tabs";
import * as nav from "./navigation";

export function hasCharacters(account: AccountData | null | undefined): account is AccountData {
  return !!account && Object.keys(account.characters ?? {}).length > 0;
}

interface AppState extends nav.TabHistory {
  accountData: AccountData | null;
  isSetup: boolean;
  isInitialized: boolean;
  syncError: string | null;

  setAccountData: (account: AccountData | null) => void;
  setSetup: (isSetup: boolean) => void;
  setInitialized: (isInitialized: boolean) => void;
  setSyncError: (error: string | null) => void;
  /** Reads the account again; throws the failure after storing it as syncError. */
  refreshAccount: () => Promise<void>;

  setActiveTab: (tab: TabId) => void;
  goBack: () => void;
  goForward: () => void;
}

export const useAppStore = create<AppState>((set, get) => ({
  accountData: null,
  isSetup: false,
  isInitialized: false,
  syncError: null,
  ...nav.initialHistory,

  setAccountData: (accountData) => set({ accountData }),
  setSetup: (isSetup) => set({ isSetup }),
  setInitialized: (isInitialized) => set({ isInitialized }),
  setSyncError: (syncError) => set({ syncError }),
  refreshAccount: async () => {
    try {
      const account = await call("GetAccountData");
      if (hasCharacters(account)) set({ accountData: account, isSetup: true, syncError: null });
    } catch (e) {
      set({ syncError: errorText(e) });
      throw e;
    }
  },

  setActiveTab: (tab) => set(nav.selectTab(get(), tab)),
  goBack: () => set(nav.goBack(get())),
  goForward: () => set(nav.goForward(get())),
}));
