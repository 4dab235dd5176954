import { create } from "zustand";
import { call, errorText } from "@/bridge";
import type { CrowdPricesData } from "@/bridge";

const FRESH_MS = 60_000;

interface CrowdState {
  data: CrowdPricesData | null;
  isLoading: boolean;
  error: string | null;
  lastFetch: number | null;
  cachedRealm: string | null;
  cachedFaction: string | null;
  /**
   * Fetches the crowd prices unless a fetch runs, or the last one is under a
   * minute old and was made for the same realm and faction.
   */
  fetchCrowdPrices: (realm: string, faction: string, now?: number) => Promise<void>;
  /** Forgets when the prices were fetched, so the next view fetches again. */
  forgetFetchTime: () => void;
}

export const useCrowdStore = create<CrowdState>((set, get) => ({
  data: null,
  isLoading: false,
  error: null,
  lastFetch: null,
  cachedRealm: null,
  cachedFaction: null,
  fetchCrowdPrices: async (realm, faction, now = Date.now()) => {
    const state = get();
    if (state.isLoading) return;
    const fresh = state.lastFetch !== null && now - state.lastFetch < FRESH_MS;
    if (fresh && state.cachedRealm === realm && state.cachedFaction === faction) return;
    set({ isLoading: true, error: null });
    try {
      const data = await call("GetCrowdPrices");
      set({ data, lastFetch: now, cachedRealm: realm, cachedFaction: faction });
    } catch (e) {
      set({ error: errorText(e) });
    } finally {
      set({ isLoading: false });
    }
  },
  forgetFetchTime: () => set({ lastFetch: null }),
}));
