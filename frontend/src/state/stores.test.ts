import { beforeEach, describe, expect, it, vi } from "vitest";

// Stores read local storage when they are created, so each case imports them afresh.
async function freshStores() {
  vi.resetModules();
  return {
    theme: (await import("./themeStore")).useThemeStore,
    onboarding: (await import("./onboardingStore")).useOnboardingStore,
  };
}

beforeEach(() => {
  localStorage.clear();
  document.documentElement.className = "dark";
});

describe("theme", () => {
  it("is dark without a stored theme; toggling stores light and removes the class", async () => {
    const { theme } = await freshStores();
    expect(theme.getState().theme).toBe("dark");
    theme.getState().toggleTheme();
    expect(localStorage.getItem("velmora-theme")).toBe("light");
    expect(document.documentElement.classList.contains("dark")).toBe(false);
  });

  it.each([["light", "light"], ["dark", "dark"], ["purple", "dark"]])("stored %s reads as %s", async (stored, read) => {
    localStorage.setItem("velmora-theme", stored);
    const { theme } = await freshStores();
    expect(theme.getState().theme).toBe(read);
  });
});

describe("onboarding flags", () => {
  it.each([
    ["{not json", false, false],
    ["[true]", false, false],
    ['{"hasCompletedWelcome":true}', true, false],
    ['{"hasCompletedWelcome":true,"hasCompletedTour":"yes"}', true, false],
  ])("stored %s reads as welcome=%s tour=%s", async (stored, welcome, tour) => {
    localStorage.setItem("velmora-onboarding", stored);
    const { onboarding } = await freshStores();
    expect(onboarding.getState().hasCompletedWelcome).toBe(welcome);
    expect(onboarding.getState().hasCompletedTour).toBe(tour);
  });

  it("skipping the tour marks both, a reset clears both", async () => {
    const { onboarding } = await freshStores();
    onboarding.getState().skipTour();
    expect(JSON.parse(localStorage.getItem("velmora-onboarding")!)).toEqual({
      hasCompletedWelcome: true,
      hasCompletedTour: true,
    });
    onboarding.getState().reset();
    expect(onboarding.getState()).toMatchObject({ hasCompletedWelcome: false, hasCompletedTour: false });
  });
});
