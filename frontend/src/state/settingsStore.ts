import { create } from "zustand";

const AUTO_SWITCH_NOTE_MS = 5000;

interface SettingsState {
  isSettingsOpen: boolean;
  /** The provider the program switched to by itself, noted for a few seconds. */
  lastAutoSwitch: string | null;

  openSettings: () => void;
  closeSettings: () => void;
  noteAutoSwitch: (provider: string) => void;
}

export const useSettingsStore = create<SettingsState>((set, get) => ({
  isSettingsOpen: false,
  lastAutoSwitch: null,

  openSettings: () => set({ isSettingsOpen: true }),
  closeSettings: () => set({ isSettingsOpen: false }),
  noteAutoSwitch: (provider) => {
    set({ lastAutoSwitch: provider });
    setTimeout(() => {
      if (get().lastAutoSwitch === provider) set({ lastAutoSwitch: null });
    }, AUTO_SWITCH_NOTE_MS);
  },
}));
