// A data file served beside the page, fetched at most once per page: callers
// that arrive while the fetch runs share it. A file with a fallback settles on
// it for the page's life when the fetch fails; a file without one fails, so
// the views can say so, and is fetched again on the next load (a retry).
import { errorText } from "@/bridge";

export type LoadState<T> =
  | { status: "idle" }
  | { status: "loading" }
  | { status: "loaded"; data: T }
  | { status: "failed"; error: Error };

export interface SharedLoader<T> {
  /** The data, fetching it unless it has loaded; rejects when the file fails and has no fallback. */
  load(): Promise<T>;
  /** Where the file stands: the same object until it changes (a snapshot for useSyncExternalStore). */
  state(): LoadState<T>;
  /** Calls `listener` whenever the state changes; returns the undo. */
  subscribe(listener: () => void): () => void;
}

export interface SharedLoaderOptions<T> {
  /** Resolved against the page's address, so it works from velmora://app/ and from the developer server. */
  file: string;
  /** Checks and converts the parsed JSON; throws when the content is unusable. */
  parse: (json: unknown) => T;
  /** What the page works with when the file cannot be read; none makes the failure the state. */
  fallback?: () => T;
  onLoaded?: (data: T) => void;
  onFailed?: (error: unknown) => void;
}

function pageURL(file: string): URL {
  const base = typeof document !== "undefined" ? document.baseURI : "http://localhost/";
  return new URL(file, base);
}

async function fetchJSON(file: string): Promise<unknown> {
  const response = await fetch(pageURL(file));
  if (!response.ok) throw new Error(`HTTP ${response.status}`);
  return response.json();
}

const IDLE = { status: "idle" } as const;
const LOADING = { status: "loading" } as const;

export function createSharedLoader<T>(options: SharedLoaderOptions<T>): SharedLoader<T> {
  let pending: Promise<T> | null = null;
  let state: LoadState<T> = IDLE;
  const listeners = new Set<() => void>();

  const enter = (next: LoadState<T>) => {
    state = next;
    for (const listener of listeners) listener();
  };

  const fetchFile = async (): Promise<T> => {
    try {
      const data = options.parse(await fetchJSON(options.file));
      options.onLoaded?.(data);
      enter({ status: "loaded", data });
      return data;
    } catch (cause) {
      options.onFailed?.(cause);
      if (options.fallback) {
        const data = options.fallback();
        enter({ status: "loaded", data });
        return data;
      }
      pending = null;
      const error = new Error(`${options.file} could not be loaded: ${errorText(cause)}`, { cause });
      enter({ status: "failed", error });
      throw error;
    }
  };

  return {
    load() {
      if (!pending) {
        enter(LOADING);
        pending = fetchFile();
      }
      return pending;
    },
    state: () => state,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}
