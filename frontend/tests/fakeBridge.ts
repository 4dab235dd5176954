// A bridge for unit tests: records every call and answers from a table of handlers.
import type { Bridge, EventName, EventPayloads, OperationName } from "@/bridge/bridge";
import { BridgeError } from "@/bridge/bridge";
import { setBridge } from "@/bridge";

type Handler = (...args: unknown[]) => unknown;

export interface FakeBridge extends Bridge {
  calls: { name: OperationName; args: unknown[] }[];
  names: () => OperationName[];
  emit: <E extends EventName>(event: E, ...payload: EventPayloads[E]) => void;
}

/** Installs a fake bridge; an operation without a handler answers null, a thrown text becomes a BridgeError. */
export function installFakeBridge(handlers: Partial<Record<OperationName, Handler>> = {}): FakeBridge {
  const listeners = new Map<string, Set<(...a: unknown[]) => void>>();
  const fake: FakeBridge = {
    kind: "sample",
    calls: [],
    names: () => fake.calls.map((c) => c.name),
    call: (async (name: OperationName, ...args: unknown[]) => {
      fake.calls.push({ name, args });
      const handler = handlers[name];
      if (!handler) return null;
      try {
        return await handler(...args);
      } catch (e) {
        throw e instanceof BridgeError ? e : new BridgeError(typeof e === "string" ? e : String(e));
      }
    }) as Bridge["call"],
    on: ((event: string, handler: (...a: unknown[]) => void) => {
      if (!listeners.has(event)) listeners.set(event, new Set());
      listeners.get(event)!.add(handler);
      return () => listeners.get(event)?.delete(handler);
    }) as Bridge["on"],
    emit: (event, ...payload) => {
      for (const handler of listeners.get(event) ?? []) handler(...payload);
    },
  };
  setBridge(fake);
  return fake;
}
