import { beforeEach, describe, expect, it } from "vitest";
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { QueryClientProvider } from "@tanstack/react-query";
import { installFakeBridge } from "../../tests/fakeBridge";
import { useAppStore } from "@/state/appStore";
import { useAuthStore } from "@/state/authStore";
import { useOnboardingStore } from "@/state/onboardingStore";
import { queries, queryClient } from "@/state/queries";
import { chooseScreen, type ScreenInputs } from "./screen";
import { Screens } from "./Screens";
import { resetStores, sampleAccount } from "./testStores";

const ready: ScreenInputs = {
  isInitialized: true,
  authLoading: false,
  isAuthenticated: true,
  loginSkipped: false,
  isSetup: true,
  hasCompletedWelcome: true,
};

describe("chooseScreen", () => {
  it.each<[string, Partial<ScreenInputs>, string]>([
    ["not initialised", { isInitialized: false }, "loading"],
    ["sign-in state loading", { authLoading: true }, "loading"],
    ["not signed in, not skipped", { isAuthenticated: false }, "signin"],
    ["skipped the sign-in", { isAuthenticated: false, loginSkipped: true }, "main"],
    ["no account with characters", { isSetup: false }, "setup"],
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
    expect(await screen.findByText("AI-powered gold making assistant for WoW TBC Classic")).toBeInTheDocument();
    expect(screen.getByText("WoW Path")).toBeInTheDocument();
    expect(await screen.findByText("WoW Installation Not Found")).toBeInTheDocument();
  });

  it("shows the welcome screen when the welcome is not done", () => {
    useAppStore.setState({ isInitialized: true });
    queryClient.setQueryData(queries.account().queryKey, sampleAccount());
    useAuthStore.setState({ isAuthenticated: true });
    show();
    expect(screen.getByRole("heading", { name: "Welcome to Velmora!" })).toBeInTheDocument();
  });

  it("shows the main layout otherwise", async () => {
    useAppStore.setState({ isInitialized: true });
    queryClient.setQueryData(queries.account().queryKey, sampleAccount());
    useAuthStore.setState({ loginSkipped: true });
    useOnboardingStore.setState({ hasCompletedWelcome: true, hasCompletedTour: true });
    show();
    expect(screen.getByRole("navigation", { name: "Main" })).toBeInTheDocument();
    expect(screen.getByText("TBC Classic")).toBeInTheDocument();
    expect(await screen.findByText("Thrall")).toBeInTheDocument();
  });

  it("an account read without characters keeps the set-up", async () => {
    useAppStore.setState({ isInitialized: true });
    useAuthStore.setState({ loginSkipped: true });
    queryClient.setQueryData(queries.account().queryKey, sampleAccount({}));
    show();
    expect(await screen.findByText("WoW Installation Not Found")).toBeInTheDocument();
  });

  it("once started, reads an account the start-up could not ask for", async () => {
    const fake = installFakeBridge({ GetAccountData: () => sampleAccount() });
    useAppStore.setState({ isInitialized: true });
    useAuthStore.setState({ loginSkipped: true });
    useOnboardingStore.setState({ hasCompletedWelcome: true, hasCompletedTour: true });
    show();
    expect(await screen.findByRole("navigation", { name: "Main" })).toBeInTheDocument();
    expect(fake.names().filter((n) => n === "GetAccountData")).toHaveLength(1);
  });

  it("the set-up shows its ready step and reads the account only on Launch, which opens the main layout", async () => {
    const fake = installFakeBridge({
      DetectAllWoWInstallations: () => [{ path: "/wow", hasAddon: true, characterCount: 1, accountCount: 1 }],
      GetDetectedAccounts: () => ["ACC"],
      GetAccountData: () => sampleAccount(),
    });
    useAppStore.setState({ isInitialized: true });
    useAuthStore.setState({ loginSkipped: true });
    useOnboardingStore.setState({ hasCompletedWelcome: true, hasCompletedTour: true });
    queryClient.setQueryData(queries.account().queryKey, null);
    show();
    await userEvent.click(await screen.findByRole("button", { name: "Launch Velmora" }));
    expect(await screen.findByRole("navigation", { name: "Main" })).toBeInTheDocument();
    expect(fake.names().filter((n) => n === "GetAccountData")).toHaveLength(1);
    expect(fake.names().indexOf("GetAccountData")).toBeGreaterThan(fake.names().indexOf("SetWoWPath"));
  });

  it("skipping the sign-in moves on to the set-up", async () => {
    useAppStore.setState({ isInitialized: true });
    show();
    await userEvent.click(screen.getByRole("button", { name: "Continue without signing in" }));
    expect(await screen.findByText("WoW Installation Not Found")).toBeInTheDocument();
  });
});
