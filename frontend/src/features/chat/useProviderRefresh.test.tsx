import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, renderHook } from "@testing-library/react";
import { installFakeBridge, type FakeBridge } from "../../../tests/fakeBridge";
import { useSettingsStore } from "@/state/settingsStore";
import { useProviderRefresh } from "./useProviderRefresh";

let bridge: FakeBridge;
const refreshes = () => bridge.names().filter((n) => n === "RefreshProviders").length;

beforeEach(() => {
  vi.useFakeTimers();
  bridge = installFakeBridge({
    RefreshProviders: () => ({ providers: [], currentProvider: "groq", switched: true, switchedTo: "groq" }),
  });
  useSettingsStore.setState({ providers: [], selectedProvider: "rag", lastAutoSwitch: null });
});

afterEach(() => vi.useRealTimers());

describe("provider refresh in chat panels", () => {
  it("asks on mount, every 60 seconds and on window focus, until unmounted", async () => {
    const { unmount } = renderHook(() => useProviderRefresh());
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

  it("an automatic switch is noted for 5 seconds", async () => {
    renderHook(() => useProviderRefresh());
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(useSettingsStore.getState()).toMatchObject({ selectedProvider: "groq", lastAutoSwitch: "groq" });
    await act(() => vi.advanceTimersByTimeAsync(5_000));
    expect(useSettingsStore.getState().lastAutoSwitch).toBeNull();
  });

  it("a failed refresh is only logged", async () => {
    installFakeBridge({ RefreshProviders: () => Promise.reject("no executor") });
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    renderHook(() => useProviderRefresh());
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(warn).toHaveBeenCalled();
    warn.mockRestore();
  });
});
