// The bridge of a page in an ordinary browser: every operation is
// POST /api/call/<Name> with the list of its arguments, answered as the
// window's bridge answers, and the program's events come from one stream.
// Both carry this run's key, which the program gave the page in its address.
import { BridgeError, errorText } from "./bridge";
import type { Bridge, EventName, EventPayloads, OperationArgs, OperationName, OperationResult } from "./bridge";
import { readEventStream } from "./eventStream";

/** The header the key travels in. */
export const SECRET_HEADER = "X-Velmora-Secret";

export interface HttpBridgeOptions {
  fetch?: typeof fetch;
  /** This run's key; without it the program refuses every call. */
  secret?: string | null;
  /** How long to wait before the event stream is opened again after it broke. */
  reconnectDelayMs?: number;
}

const RECONNECT_DELAY_MS = 1000;

type Handler = (...payload: unknown[]) => void;

/** The text of a failed answer: the body itself, or the status when there is none. */
function failureText(status: number, body: string): string {
  return body.trim() || `request failed with status ${status}`;
}

export function createHttpBridge(baseURL: string, options: HttpBridgeOptions = {}): Bridge {
  const base = baseURL.replace(/\/+$/, "");
  const fetchFn = options.fetch ?? ((input, init) => fetch(input, init));
  const headers: Record<string, string> = options.secret ? { [SECRET_HEADER]: options.secret } : {};

  const call = async <K extends OperationName>(name: K, ...args: OperationArgs<K>): Promise<OperationResult<K>> => {
    let response: Response;
    let body: string;
    try {
      response = await fetchFn(`${base}/api/call/${encodeURIComponent(name)}`, {
        method: "POST",
        headers: { ...headers, "Content-Type": "application/json" },
        body: JSON.stringify(args),
      });
      body = await response.text();
    } catch (reason) {
      throw new BridgeError(`Velmora cannot be reached: ${errorText(reason)}`);
    }
    if (!response.ok) throw new BridgeError(failureText(response.status, body));
    if (!body.trim()) return null as OperationResult<K>;
    try {
      return JSON.parse(body) as OperationResult<K>;
    } catch {
      throw new BridgeError(`Velmora's answer to ${name} is not JSON`);
    }
  };

  const handlers = new Map<string, Set<Handler>>();
  let stream: AbortController | null = null;

  const dispatch = (event: string, payload: unknown[]) => {
    for (const handler of Array.from(handlers.get(event) ?? [])) {
      try {
        handler(...payload);
      } catch (error) {
        console.error(`[Bridge] a "${event}" handler failed`, error);
      }
    }
  };

  const openStream = () => {
    const controller = new AbortController();
    stream = controller;
    void (async () => {
      while (!controller.signal.aborted) {
        try {
          const response = await fetchFn(`${base}/api/page-events`, { headers, signal: controller.signal });
          // Without this run's key asking again cannot help: the calls fail and say why.
          if (response.status === 401) {
            console.warn("[Bridge] the program refused the event stream: this page has no key for this run");
            return;
          }
          if (!response.ok || !response.body) throw new Error(`the event stream answered ${response.status}`);
          await readEventStream(response.body, (event, data) => {
            let payload: unknown;
            try {
              payload = JSON.parse(data);
            } catch {
              payload = [];
            }
            dispatch(event, Array.isArray(payload) ? payload : [payload]);
          });
        } catch (reason) {
          if (controller.signal.aborted) return;
          console.warn(`[Bridge] the event stream broke (${errorText(reason)}); opening it again`);
        }
        // The program may be restarting: try again soon, without spinning.
        await new Promise((resolve) => setTimeout(resolve, options.reconnectDelayMs ?? RECONNECT_DELAY_MS));
      }
    })();
  };

  const on = <E extends EventName>(event: E, handler: (...payload: EventPayloads[E]) => void) => {
    // One relay per subscription, so that subscribing the same handler twice needs two unsubscribes.
    const relay: Handler = (...payload) => (handler as Handler)(...payload);
    if (!handlers.has(event)) handlers.set(event, new Set());
    handlers.get(event)!.add(relay);
    if (!stream) openStream();
    return () => {
      const set = handlers.get(event);
      if (!set?.delete(relay)) return;
      if (set.size === 0) handlers.delete(event);
      if (handlers.size > 0) return;
      stream?.abort();
      stream = null;
    };
  };

  return { kind: "http", call, on };
}
