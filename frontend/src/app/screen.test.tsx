import { beforeEach, describe, expect, it } from "vitest";
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { QueryClientProvider } from "@tanstack/react-query";
import { installFakeBridge } from "../../tests/fakeBridge";
import { useAppStore } from "@/state/appStore";
import { useAuthStore } from "@/state/authStore";
import { useOnboardingStore } from "@/state/onboardingStore";
import { queryClient } from "@/state/queries";
import { chooseScreen, type ScreenInputs } from "./screen";
import { Screens } from "./Screens";
import { resetStores, sampleAccount } from "./testStores";

const ready: ScreenInputs = {
  isInitialized: true,
  authLoading: false,
  isAuthenticated: true,
  loginSkipped: false,
  isSetup: true,
  hasAccountData: true,
  hasCompletedWelcome: true,
};

describe("chooseScreen", () => {
  it.each<[string, Partial<ScreenInputs>, string]>([
    ["not initialised", { isInitialized: false }, "loading"],
    ["sign-in state loading", { authLoading: true }, "loading"],
    ["not signed in, not skipped", { isAuthenticated: false }, "signin"],
    ["skipped the sign-in", { isAuthenticated: false, loginSkipped: true }, "main"],
    ["not set up", { isSetup: false }, "setup"],
    ["set up without account data", { hasAccountData: false }, "setup"],
    ["welcome not done", { hasCompletedWelcome: false }, "welcome"],
    ["everything done", {}, "main"],
    ["not initialised wins over everything", { isInitialized: false, isAuthenticated: false, isSetup: false }, "loading"],
    ["sign-in comes before set-up", { isAuthenticated: false, isSetup: false }, "signin"],
    ["set-up comes before welcome", { isSetup: false, hasCompletedWelcome: false }, "setup"],
  ])("%s", (_, change, expected) => {
    expect(chooseScreen({ ...ready, ...change })).toBe(expected);
  });
});

describe("Screens", () => {
  beforeEach(() => {
    resetStores();
    installFakeBridge();
  });

  const show = () =>
    render(
      <QueryClientProvider client={queryClient}>
        <Screens />
      </QueryClientProvider>,
    );

  it("shows Loading... before initialisation", () => {
    show();
    expect(screen.getByText("Loading...")).toBeInTheDocument();
  });

  it("shows the sign-in screen when not signed in and not skipped", () => {
    useAppStore.setState({ isInitialized: true });
    show();
    expect(screen.getByRole("button", { name: "Sign in with Google" })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Continue without signing in" })).toBeInTheDocument();
  });

  it("shows the set-up screen when not set up", async () => {
    useAppStore.setState({ isInitialized: true });
    useAuthStore.setState({ loginSkipped: true });
    show();
    expect(screen.getByText("AI-powered gold making assistant for WoW TBC Classic")).toBeInTheDocument();
    expect(screen.getByText("WoW Path")).toBeInTheDocument();
    expect(await screen.findByText("WoW Installation Not Found")).toBeInTheDocument();
  });

  it("shows the welcome screen when the welcome is not done", () => {
    useAppStore.setState({ isInitialized: true, isSetup: true, accountData: sampleAccount() });
    useAuthStore.setState({ isAuthenticated: true });
    show();
    expect(screen.getByRole("heading", { name: "Welcome to Velmora!" })).toBeInTheDocument();
  });

  it("shows the main layout otherwise", async () => {
    useAppStore.setState({ isInitialized: true, isSetup: true, accountData: sampleAccount() });
    useAuthStore.setState({ loginSkipped: true });
    useOnboardingStore.setState({ hasCompletedWelcome: true, hasCompletedTour: true });
    show();
    expect(screen.getByRole("navigation", { name: "Main" })).toBeInTheDocument();
    expect(screen.getByText("TBC Classic")).toBeInTheDocument();
    expect(await screen.findByText("Thrall")).toBeInTheDocument();
  });

  it("skipping the sign-in moves on to the set-up", async () => {
    useAppStore.setState({ isInitialized: true });
    show();
    await userEvent.click(screen.getByRole("button", { name: "Continue without signing in" }));
    expect(await screen.findByText("WoW Installation Not Found")).toBeInTheDocument();
  });
});
