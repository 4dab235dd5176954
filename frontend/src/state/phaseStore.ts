import { create } from "zustand";
import { call } from "@/bridge";
import type { Phase, PhaseInfo } from "@/bridge";

interface PhaseState {
  phaseInfo: PhaseInfo | null;
  allPhases: Phase[];
  isLoading: boolean;
  loadPhases: () => Promise<void>;
  setCurrentPhase: (phaseId: string) => Promise<void>;
}

export const usePhaseStore = create<PhaseState>((set, get) => ({
  phaseInfo: null,
  allPhases: [],
  isLoading: false,
  loadPhases: async () => {
    set({ isLoading: true });
    try {
      const [phaseInfo, config] = await Promise.all([call("GetPhaseInfo"), call("GetPhaseConfig")]);
      set({ phaseInfo: phaseInfo ?? null, allPhases: config?.phases ?? [] });
    } catch (e) {
      console.warn("phases could not be read", e);
    } finally {
      set({ isLoading: false });
    }
  },
  setCurrentPhase: async (phaseId) => {
    await call("SetCurrentPhase", phaseId);
    await get().loadPhases();
  },
}));
