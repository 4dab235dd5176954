// The one interface between the page and the program. Three implementations
// stand behind it: the window's native bridge, the developer server over HTTP
// and built-in sample data (see choose.ts).
import type { Operations } from "./operations.generated";
import type { UpdateInfo, UpdateProgress, WipeReport } from "./records";

export type OperationName = keyof Operations;
export type OperationArgs<K extends OperationName> = Operations[K]["args"];
export type OperationResult<K extends OperationName> = Operations[K]["result"];

export interface EventPayloads {
  "data-updated": unknown[];
  "auth-callback": unknown[];
  "update-available": [UpdateInfo];
  "update-progress": [UpdateProgress];
  "data-file-wiped": [WipeReport];
}
export type EventName = keyof EventPayloads;
export type Unsubscribe = () => void;

export type BridgeKind = "native" | "http" | "sample";

export interface Bridge {
  readonly kind: BridgeKind;
  /** Resolves to the operation's answer; rejects with a BridgeError carrying the program's message text. */
  call<K extends OperationName>(name: K, ...args: OperationArgs<K>): Promise<OperationResult<K>>;
  on<E extends EventName>(event: E, handler: (...payload: EventPayloads[E]) => void): Unsubscribe;
}

/** A failed call: `message` is the operation's error text, shown to the player as it is. */
export class BridgeError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "BridgeError";
  }
}

/** The text of any rejection reason. */
export function errorText(reason: unknown): string {
  if (reason instanceof Error) return reason.message;
  if (typeof reason === "string") return reason;
  try {
    return JSON.stringify(reason);
  } catch {
    return String(reason);
  }
}
