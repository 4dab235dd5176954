import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ReactNode } from "react";
import { act, renderHook } from "@testing-library/react";
import { QueryClientProvider, type QueryClient } from "@tanstack/react-query";
import { installFakeBridge, type FakeBridge } from "../../../tests/fakeBridge";
import { testClient } from "../../../tests/views/renderView";
import type { ProviderInfo } from "@/bridge";
import { queries } from "@/state/queries";
import { refreshProviders } from "@/state/useProviders";
import { useSettingsStore } from "@/state/settingsStore";
import { useProviderRefresh } from "./useProviderRefresh";

let bridge: FakeBridge;
let client: QueryClient;
const wrapper = ({ children }: { children: ReactNode }) => <QueryClientProvider client={client}>{children}</QueryClientProvider>;
const refreshHook = () => renderHook(() => useProviderRefresh(), { wrapper });
const refreshes = () => bridge.names().filter((n) => n === "RefreshProviders").length;

beforeEach(() => {
  vi.useFakeTimers();
  bridge = installFakeBridge({
    RefreshProviders: () => ({ providers: [], currentProvider: "groq", switched: true, switchedTo: "groq" }),
  });
  client = testClient({ providers: [], selectedProvider: "rag" });
  useSettingsStore.setState({ lastAutoSwitch: null });
});

afterEach(() => vi.useRealTimers());

describe("provider refresh in chat panels", () => {
  it("asks on mount, every 60 seconds and on window focus, until unmounted", async () => {
    const { unmount } = refreshHook();
    expect(refreshes()).toBe(1);

    await act(() => vi.advanceTimersByTimeAsync(59_999));
    expect(refreshes()).toBe(1);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(refreshes()).toBe(2);

    act(() => void window.dispatchEvent(new Event("focus")));
    expect(refreshes()).toBe(3);

    unmount();
    await act(() => vi.advanceTimersByTimeAsync(120_000));
    window.dispatchEvent(new Event("focus"));
    expect(refreshes()).toBe(3);
  });

  it("the answer replaces the cached providers; an automatic switch is noted for 5 seconds", async () => {
    refreshHook();
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(client.getQueryData(queries.selectedProvider().queryKey)).toBe("groq");
    expect(useSettingsStore.getState().lastAutoSwitch).toBe("groq");
    await act(() => vi.advanceTimersByTimeAsync(5_000));
    expect(useSettingsStore.getState().lastAutoSwitch).toBeNull();
  });

  it("a failed refresh is only logged", async () => {
    installFakeBridge({ RefreshProviders: () => Promise.reject("no executor") });
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    refreshHook();
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(warn).toHaveBeenCalled();
    warn.mockRestore();
  });

  it("a list read still on its way does not put back what the program had before looking", async () => {
    const groq: ProviderInfo = { name: "groq", label: "Groq", installed: true, isApi: true, hasApiKey: true, description: "" };
    let answer: (providers: ProviderInfo[]) => void = () => {};
    installFakeBridge({
      GetAvailableProviders: () => new Promise((resolve) => (answer = resolve)),
      RefreshProviders: () => ({ providers: [groq], currentProvider: "groq", switched: false, switchedTo: "" }),
    });
    client = testClient();
    const reading = client.fetchQuery(queries.providers()).catch(() => null);
    await refreshProviders(client);
    answer([]);
    await reading;
    expect(client.getQueryData(queries.providers().queryKey)).toEqual([groq]);
  });
});
