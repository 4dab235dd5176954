import { create } from "zustand";
import { readJSONObject, writeJSON } from "./storage";

export const ONBOARDING_KEY = "velmora-onboarding";

interface OnboardingFlags {
  hasCompletedWelcome: boolean;
  hasCompletedTour: boolean;
}

function storedFlags(): OnboardingFlags {
  const stored = readJSONObject<Partial<OnboardingFlags>>(ONBOARDING_KEY, {});
  return { hasCompletedWelcome: stored.hasCompletedWelcome === true, hasCompletedTour: stored.hasCompletedTour === true };
}

interface OnboardingState extends OnboardingFlags {
  completeWelcome: () => void;
  /** "Skip Tour": the welcome and the tour both count as seen. */
  skipTour: () => void;
  completeTour: () => void;
  /** "Show Tutorial Again". */
  reset: () => void;
}

export const useOnboardingStore = create<OnboardingState>((set, get) => {
  const save = (flags: OnboardingFlags) => {
    writeJSON(ONBOARDING_KEY, flags);
    set(flags);
  };
  return {
    ...storedFlags(),
    completeWelcome: () => save({ hasCompletedWelcome: true, hasCompletedTour: get().hasCompletedTour }),
    skipTour: () => save({ hasCompletedWelcome: true, hasCompletedTour: true }),
    completeTour: () => save({ hasCompletedWelcome: get().hasCompletedWelcome, hasCompletedTour: true }),
    reset: () => save({ hasCompletedWelcome: false, hasCompletedTour: false }),
  };
});
