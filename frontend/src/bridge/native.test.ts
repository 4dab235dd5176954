import { describe, expect, it, vi } from "vitest";
import { BridgeError } from "./bridge";
import { createNativeBridge } from "./native";
import type { VelmoraNative } from "./native";

type Listener = (...payload: unknown[]) => void;

/** Behaves like the object the program injects (see the window's bridge script). */
function fakeWindowBridge(operations: string[], answer: (name: string, args: unknown[]) => Promise<unknown>) {
  const listeners = new Map<string, Set<Listener>>();
  const native: VelmoraNative & { dispatch: (event: string, ...payload: unknown[]) => void } = {
    operations: Object.freeze(operations),
    call: vi.fn(answer),
    on: (event, callback) => {
      if (!listeners.has(event)) listeners.set(event, new Set());
      listeners.get(event)!.add(callback);
      return () => native.off(event, callback);
    },
    off: (event, callback) => void listeners.get(event)?.delete(callback),
    dispatch: (event, ...payload) => {
      for (const callback of listeners.get(event) ?? []) callback(...payload);
    },
  };
  return native;
}

describe("native bridge", () => {
  it("calls the program with the arguments as one array", async () => {
    const native = fakeWindowBridge(["SearchInventory"], async () => [{ character: "A", slot: 1 }]);
    const bridge = createNativeBridge(native);
    expect(bridge.kind).toBe("native");
    await expect(bridge.call("SearchInventory", "ore")).resolves.toEqual([{ character: "A", slot: 1 }]);
    expect(native.call).toHaveBeenCalledWith("SearchInventory", ["ore"]);
  });

  it("answers null for an operation without an answer", async () => {
    const bridge = createNativeBridge(fakeWindowBridge(["SetWoWPath"], async () => undefined));
    await expect(bridge.call("SetWoWPath", "C:\\WoW")).resolves.toBeNull();
  });

  it.each([
    ["a text", "WoW path not set"],
    ["an Error", new Error("database not initialized")],
  ])("turns a rejection with %s into a BridgeError with the program's text", async (_kind, reason) => {
    const bridge = createNativeBridge(fakeWindowBridge(["GetAccountData"], () => Promise.reject(reason)));
    const failure = bridge.call("GetAccountData");
    await expect(failure).rejects.toBeInstanceOf(BridgeError);
    await expect(failure).rejects.toThrow(typeof reason === "string" ? reason : reason.message);
  });

  it("relays events with their payload until unsubscribed", () => {
    const native = fakeWindowBridge([], async () => null);
    const bridge = createNativeBridge(native);
    const progress = vi.fn();
    const unsubscribe = bridge.on("update-progress", progress);
    const again = bridge.on("update-progress", progress);

    const step = { stage: "downloading", percent: 40, message: "Downloading..." };
    native.dispatch("update-progress", step);
    expect(progress).toHaveBeenCalledTimes(2);
    expect(progress).toHaveBeenCalledWith(step);

    unsubscribe();
    unsubscribe();
    native.dispatch("update-progress", step);
    expect(progress).toHaveBeenCalledTimes(3);

    again();
    native.dispatch("update-progress", step);
    expect(progress).toHaveBeenCalledTimes(3);
  });
});
