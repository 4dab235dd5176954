// The bridge chosen at start-up, shared by the whole page.
import type { Bridge, OperationArgs, OperationName, OperationResult } from "./bridge";

let current: Bridge | null = null;

export function setBridge(bridge: Bridge | null): void {
  current = bridge;
}

export function bridge(): Bridge {
  if (!current) throw new Error("the bridge is used before it was chosen");
  return current;
}

/** Calls an operation on the chosen bridge. */
export function call<K extends OperationName>(name: K, ...args: OperationArgs<K>): Promise<OperationResult<K>> {
  return bridge().call(name, ...args);
}

export * from "./bridge";
export type * from "./records";
