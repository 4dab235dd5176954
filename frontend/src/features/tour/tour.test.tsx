import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useAppStore } from "@/state/appStore";
import { useOnboardingStore } from "@/state/onboardingStore";
import { resetStores } from "@/app/testStores";
import { TOUR_STEPS } from "./tourSteps";
import { TOUR_DELAY_MS, useGuidedTour } from "./useGuidedTour";

function Page() {
  useGuidedTour();
  return (
    <div>
      <nav data-tour="sidebar">
        {TOUR_STEPS.filter((s) => s.anchor?.startsWith("tab-")).map((s) => (
          <button key={s.anchor} data-tour={s.anchor!}>
            {s.title}
          </button>
        ))}
      </nav>
      <main data-tour="overview" />
      <button data-tour="settings">Settings</button>
    </div>
  );
}

beforeEach(() => {
  resetStores();
  vi.useFakeTimers({ shouldAdvanceTime: true });
});
afterEach(() => {
  vi.useRealTimers();
});

describe("guided tour", () => {
  it("lists the steps in order; only the advisor step has no anchor", () => {
    expect(TOUR_STEPS.map((s) => [s.anchor, s.tab])).toEqual([
      ["sidebar", null],
      ["overview", "overview"],
      ["tab-ahscanner", "ahscanner"],
      ["tab-characteradvisor", "characteradvisor"],
      ["tab-raidadvisor", "raidadvisor"],
      ["tab-items", "items"],
      [null, "advisor"],
      ["tab-chathistory", "chathistory"],
      ["settings", "overview"],
    ]);
  });

  it("does not start before the welcome or after the tour", () => {
    render(<Page />);
    act(() => vi.advanceTimersByTime(TOUR_DELAY_MS * 2));
    expect(screen.queryByText("Navigation")).not.toBeInTheDocument();
    act(() => useOnboardingStore.setState({ hasCompletedWelcome: true, hasCompletedTour: true }));
    act(() => vi.advanceTimersByTime(TOUR_DELAY_MS * 2));
    expect(screen.queryByText("Navigation")).not.toBeInTheDocument();
  });

  it("starts 600 ms after the layout shows, switches tabs, and closing marks it done on the overview", async () => {
    useOnboardingStore.setState({ hasCompletedWelcome: true, hasCompletedTour: false });
    render(<Page />);
    act(() => vi.advanceTimersByTime(TOUR_DELAY_MS - 50));
    expect(screen.queryByText("Navigation")).not.toBeInTheDocument();
    act(() => vi.advanceTimersByTime(100));
    expect(await screen.findByText("Navigation")).toBeInTheDocument();

    await userEvent.click(screen.getByRole("button", { name: /Next/ }));
    await userEvent.click(await screen.findByRole("button", { name: /Next/ }));
    expect(await screen.findByText("AH Scanner", { selector: ".driver-popover-title" })).toBeInTheDocument();
    expect(useAppStore.getState().activeTab).toBe("ahscanner");

    // Let the highlight's animation finish before closing.
    await act(async () => vi.advanceTimersByTime(1000));
    await userEvent.click(document.querySelector<HTMLElement>(".driver-popover-close-btn")!);
    act(() => vi.advanceTimersByTime(1000));
    expect(useOnboardingStore.getState().hasCompletedTour).toBe(true);
    expect(useAppStore.getState().activeTab).toBe("overview");
  });
});
