import { beforeEach, describe, expect, it, vi } from "vitest";
import { render, screen, waitFor, act } from "@testing-library/react";
import { QueryClient, QueryObserver } from "@tanstack/react-query";
import { installFakeBridge } from "../../tests/fakeBridge";
import { useAppStore } from "@/state/appStore";
import { useAuthStore } from "@/state/authStore";
import { useOnboardingStore } from "@/state/onboardingStore";
import { INVALIDATED_ON_DATA_UPDATE, queries, queryClient } from "@/state/queries";
import { App } from "./App";
import { resetStores, sampleAccount, sampleCharacter } from "./testStores";

beforeEach(() => {
  resetStores();
  useOnboardingStore.setState({ hasCompletedWelcome: true, hasCompletedTour: true });
});

async function startApp(handlers: Parameters<typeof installFakeBridge>[0]) {
  const fake = installFakeBridge({ GetWoWPath: () => "/wow", GetAuthState: () => ({ isAuthenticated: false, deviceId: "d" }), ...handlers });
  render(<App />);
  await waitFor(() => expect(useAppStore.getState().isInitialized).toBe(true));
  return fake;
}

const cachedAccount = () => queryClient.getQueryData(queries.account().queryKey);

describe("data-updated", () => {
  it("reads the account again, marks the listed reads stale and says so for 4 seconds", async () => {
    let reads = 0;
    const fake = await startApp({
      GetAccountData: () => (++reads === 1 ? sampleAccount() : sampleAccount({ "Jaina-Realm": sampleCharacter({ name: "Jaina" }) })),
    });
    queryClient.setQueryData(queries.crowdPrices("Dreamscythe", "Horde").queryKey, { items: [] } as never);
    const invalidate = vi.spyOn(queryClient, "invalidateQueries");
    act(() => fake.emit("data-updated"));

    expect(await screen.findByText("Character data synced")).toBeInTheDocument();
    expect(screen.getByText("Reload detected — latest data loaded from WoW.")).toBeInTheDocument();
    expect(reads).toBe(2);
    expect(Object.keys(cachedAccount()!.characters)).toEqual(["Jaina-Realm"]);
    expect(queryClient.getQueryState(queries.crowdPrices("Dreamscythe", "Horde").queryKey)?.isInvalidated).toBe(true);
    // One invalidation, by the one list: the phases and settings on screen stay.
    expect(invalidate).toHaveBeenCalledTimes(1);
    const stale = queryClient
      .getQueryCache()
      .getAll()
      .filter((q) => q.state.isInvalidated)
      .map((q) => q.queryKey[0]);
    expect(stale.every((name) => (INVALIDATED_ON_DATA_UPDATE as readonly unknown[]).includes(name))).toBe(true);
    expect(queryClient.getQueryState(queries.phaseInfo().queryKey)?.isInvalidated).toBe(false);
    expect(queryClient.getQueryState(queries.mainCharacter().queryKey)?.isInvalidated).toBe(false);
    invalidate.mockRestore();
  });

  it("reports a failed reload and keeps it as the sync error", async () => {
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
    expect(queryClient.getQueryState(queries.account().queryKey)?.error?.message).toBe("lua: unexpected symbol");
    // The characters stay on screen.
    expect(screen.getByRole("navigation", { name: "Main" })).toBeInTheDocument();
  });

  it("moves the page from the set-up to the main layout once the program has the account", async () => {
    let account = sampleAccount({});
    const fake = await startApp({ GetWoWPath: () => "", GetAccountData: () => account });
    expect(await screen.findByText("AI-powered gold making assistant for WoW TBC Classic")).toBeInTheDocument();
    expect(fake.names()).not.toContain("GetAccountData");
    expect(fake.names()).not.toContain("SetWoWPath");

    account = sampleAccount();
    act(() => fake.emit("data-updated"));
    expect(await screen.findByRole("navigation", { name: "Main" })).toBeInTheDocument();
    expect(await screen.findByText("Thrall")).toBeInTheDocument();
  });

  it("a start-up read that failed leaves the set-up until the program's update", async () => {
    let ready = false;
    const fake = await startApp({
      GetAccountData: () => {
        if (!ready) throw "database not initialized";
        return sampleAccount();
      },
    });
    expect(await screen.findByText("AI-powered gold making assistant for WoW TBC Classic")).toBeInTheDocument();
    expect(fake.names().filter((n) => n === "GetAccountData")).toHaveLength(1);

    ready = true;
    act(() => fake.emit("data-updated"));
    expect(await screen.findByRole("navigation", { name: "Main" })).toBeInTheDocument();
  });

  it("uses the stated durations", async () => {
    const sonner = await import("sonner");
    const success = vi.spyOn(sonner.toast, "success");
    const failure = vi.spyOn(sonner.toast, "error");
    const { onDataUpdated } = await import("./events");
    const client = new QueryClient();
    client.setQueryData(queries.account().queryKey, sampleAccount());
    const stop = new QueryObserver(client, queries.account()).subscribe(() => {});

    installFakeBridge({ GetAccountData: () => sampleAccount() });
    await onDataUpdated(client);
    expect(success).toHaveBeenCalledWith("Character data synced", {
      description: "Reload detected — latest data loaded from WoW.",
      duration: 4000,
    });
    installFakeBridge({
      GetAccountData: () => {
        throw "gone";
      },
    });
    await onDataUpdated(client);
    expect(failure).toHaveBeenCalledWith("Sync failed", {
      description: "Could not reload data from WoW. Try refreshing manually.",
      duration: 6000,
    });
    stop();
    success.mockRestore();
    failure.mockRestore();
  });

  it("is not listened to before initialisation", async () => {
    let release: (v: string) => void = () => {};
    const fake = installFakeBridge({ GetWoWPath: () => new Promise<string>((r) => (release = r)) });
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
