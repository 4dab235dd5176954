// The window's own bridge: `window.velmora`, injected by the program before the
// page's scripts run, calls the bound operations and relays the program's events.
import { BridgeError, errorText } from "./bridge";
import type { Bridge, EventName, EventPayloads, OperationArgs, OperationName, OperationResult } from "./bridge";

type NativeHandler = (...payload: unknown[]) => void;

/** The object the program injects as `window.velmora`. */
export interface VelmoraNative {
  call(name: string, args: unknown[]): Promise<unknown>;
  on(event: string, callback: NativeHandler): () => void;
  off(event: string, callback: NativeHandler): void;
  /** The names of the operations this build of the program binds. */
  readonly operations: readonly string[];
}

declare global {
  interface Window {
    velmora?: VelmoraNative;
  }
}

export function createNativeBridge(native: VelmoraNative): Bridge {
  const call = async <K extends OperationName>(name: K, ...args: OperationArgs<K>): Promise<OperationResult<K>> => {
    let answer: unknown;
    try {
      answer = await native.call(name, args);
    } catch (reason) {
      throw new BridgeError(errorText(reason));
    }
    return (answer === undefined ? null : answer) as OperationResult<K>;
  };

  const on = <E extends EventName>(event: E, handler: (...payload: EventPayloads[E]) => void) => {
    // One relay per subscription, so that subscribing the same handler twice needs two unsubscribes.
    const relay: NativeHandler = (...payload) => (handler as NativeHandler)(...payload);
    const unsubscribe = native.on(event, relay);
    let subscribed = true;
    return () => {
      if (!subscribed) return;
      subscribed = false;
      if (typeof unsubscribe === "function") unsubscribe();
      else native.off(event, relay);
    };
  };

  return { kind: "native", call, on };
}
