import { useEffect } from "react";
import { driver, type DriveStep } from "driver.js";
import "driver.js/dist/driver.css";
import "./tour.css";
import { useAppStore } from "@/state/appStore";
import { useOnboardingStore } from "@/state/onboardingStore";
import { TOUR_STEPS } from "./tourSteps";

export const TOUR_DELAY_MS = 600;

function driveSteps(): DriveStep[] {
  return TOUR_STEPS.map((step, index) => ({
    ...(step.anchor ? { element: `[data-tour="${step.anchor}"]` } : {}),
    popover: {
      title: step.title,
      description: step.text,
      // Nothing to go back to on the first step.
      ...(index === 0 ? { showButtons: ["next", "close"] as ("next" | "close")[] } : {}),
    },
    ...(step.tab ? { onHighlightStarted: () => useAppStore.getState().setActiveTab(step.tab!) } : {}),
  }));
}

/** Starts the guided tour shortly after the main layout appears, once per player. */
export function useGuidedTour(): void {
  const welcomeDone = useOnboardingStore((s) => s.hasCompletedWelcome);
  const tourDone = useOnboardingStore((s) => s.hasCompletedTour);

  useEffect(() => {
    if (!welcomeDone || tourDone) return;
    let leaving = false;
    const tour = driver({
      steps: driveSteps(),
      overlayColor: "#000",
      overlayOpacity: 0.75,
      stagePadding: 6,
      stageRadius: 8,
      showProgress: true,
      allowClose: true,
      popoverClass: "velmora-tour",
      progressText: "{{current}} of {{total}}",
      nextBtnText: "Next",
      prevBtnText: "Back",
      doneBtnText: "Done",
      onDestroyed: () => {
        // Leaving the main layout ends the tour without counting it as seen.
        if (leaving) return;
        useOnboardingStore.getState().completeTour();
        useAppStore.getState().setActiveTab("overview");
      },
    });
    const timer = setTimeout(() => tour.drive(), TOUR_DELAY_MS);
    return () => {
      leaving = true;
      clearTimeout(timer);
      if (tour.isActive()) tour.destroy();
    };
  }, [welcomeDone, tourDone]);
}
