import { create } from "zustand";

/** The side chat panel of the AH Scanner, Gear Advisor and Raid Advisor. */
interface ChatLayoutState {
  isFullscreen: boolean;
  isCollapsed: boolean;
  setFullscreen: (value: boolean) => void;
  setCollapsed: (value: boolean) => void;
}

export const useChatLayoutStore = create<ChatLayoutState>((set) => ({
  isFullscreen: false,
  isCollapsed: false,
  setFullscreen: (isFullscreen) => set(isFullscreen ? { isFullscreen, isCollapsed: false } : { isFullscreen }),
  setCollapsed: (isCollapsed) => set({ isCollapsed, isFullscreen: false }),
}));
