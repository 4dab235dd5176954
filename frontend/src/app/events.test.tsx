import { beforeEach, describe, expect, it, vi } from "vitest";
import { render, screen, waitFor, act } from "@testing-library/react";
import { installFakeBridge } from "../../tests/fakeBridge";
import { useAppStore } from "@/state/appStore";
import { useAuthStore } from "@/state/authStore";
import { useCrowdStore } from "@/state/crowdStore";
import { useOnboardingStore } from "@/state/onboardingStore";
import { queryClient } from "@/state/queries";
import { App } from "./App";
import { resetStores, sampleAccount, sampleCharacter } from "./testStores";

beforeEach(() => {
  resetStores();
  useOnboardingStore.setState({ hasCompletedWelcome: true, hasCompletedTour: true });
});

async function startApp(handlers: Parameters<typeof installFakeBridge>[0]) {
  const fake = installFakeBridge({ DetectWoWPath: () => "/wow", GetAuthState: () => ({ isAuthenticated: false, deviceId: "d" }), ...handlers });
  render(<App />);
  await waitFor(() => expect(useAppStore.getState().isInitialized).toBe(true));
  return fake;
}

describe("data-updated", () => {
  it("reloads the account, marks reads stale, forgets the crowd fetch and says so for 4 seconds", async () => {
    let reads = 0;
    const fake = await startApp({
      GetAccountData: () => (++reads === 1 ? sampleAccount() : sampleAccount({ "Jaina-Realm": sampleCharacter({ name: "Jaina" }) })),
    });
    useCrowdStore.setState({ lastFetch: 123 });
    const invalidate = vi.spyOn(queryClient, "invalidateQueries");
    act(() => fake.emit("data-updated"));

    expect(await screen.findByText("Character data synced")).toBeInTheDocument();
    expect(screen.getByText("Reload detected — latest data loaded from WoW.")).toBeInTheDocument();
    expect(reads).toBe(2);
    expect(Object.keys(useAppStore.getState().accountData!.characters)).toEqual(["Jaina-Realm"]);
    expect(useCrowdStore.getState().lastFetch).toBeNull();
    expect(invalidate).toHaveBeenCalled();
    invalidate.mockRestore();
  });

  it("reports a failed reload", async () => {
    let reads = 0;
    const fake = await startApp({
      GetAccountData: () => {
        if (++reads > 1) throw "lua: unexpected symbol";
        return sampleAccount();
      },
    });
    act(() => fake.emit("data-updated"));
    expect(await screen.findByText("Sync failed")).toBeInTheDocument();
    expect(screen.getByText("Could not reload data from WoW. Try refreshing manually.")).toBeInTheDocument();
    expect(useAppStore.getState().syncError).toBe("lua: unexpected symbol");
  });

  it("uses the stated durations", async () => {
    const sonner = await import("sonner");
    const success = vi.spyOn(sonner.toast, "success");
    const failure = vi.spyOn(sonner.toast, "error");
    const { onDataUpdated } = await import("./events");
    installFakeBridge({ GetAccountData: () => sampleAccount() });
    await onDataUpdated();
    expect(success).toHaveBeenCalledWith("Character data synced", {
      description: "Reload detected — latest data loaded from WoW.",
      duration: 4000,
    });
    installFakeBridge({
      GetAccountData: () => {
        throw "gone";
      },
    });
    await onDataUpdated();
    expect(failure).toHaveBeenCalledWith("Sync failed", {
      description: "Could not reload data from WoW. Try refreshing manually.",
      duration: 6000,
    });
    success.mockRestore();
    failure.mockRestore();
  });

  it("is not listened to before initialisation", async () => {
    let release: (v: string) => void = () => {};
    const fake = installFakeBridge({ DetectWoWPath: () => new Promise<string>((r) => (release = r)) });
    render(<App />);
    act(() => fake.emit("data-updated"));
    expect(fake.names()).not.toContain("GetAccountData");
    await act(async () => release(""));
  });
});

describe("auth-callback", () => {
  it("signs the user in and greets by name, or by e-mail without a name", async () => {
    const fake = await startApp({
      GetAccountData: () => sampleAccount(),
      GetAuthState: vi
        .fn()
        .mockReturnValueOnce({ isAuthenticated: false, deviceId: "d" })
        .mockReturnValueOnce({ isAuthenticated: true, user: { id: "1", email: "ana@example.com", name: "" } }),
    });
    act(() => fake.emit("auth-callback", "token"));
    expect(await screen.findByText("Signed in")).toBeInTheDocument();
    expect(screen.getByText("Welcome, ana@example.com!")).toBeInTheDocument();
    expect(useAuthStore.getState().isAuthenticated).toBe(true);
  });
});
