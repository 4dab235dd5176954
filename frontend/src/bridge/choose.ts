// Which bridge the page talks through, decided once before anything renders:
// the window's own bridge, else a developer server that answers its health
// check, else (in a development build only) built-in sample data.
import type { Bridge } from "./bridge";
import { createHttpBridge } from "./http";
import { createNativeBridge } from "./native";
import type { VelmoraNative } from "./native";

/** Where `velmora --dev-server` listens unless told otherwise. */
export const DEVELOPER_SERVER = "http://127.0.0.1:8080";
const PROBE_TIMEOUT_MS = 1500;

/** Why a production page has no bridge, as the start-up error screen shows it. */
export const NO_PROGRAM_MESSAGE = "Velmora's page was opened without Velmora: start Velmora, or open the address it gives.";

export interface BridgeEnvironment {
  native?: VelmoraNative | undefined;
  /** This run's key, which the program gave the page in its address. */
  secret?: string | null;
  /** The page's own address; a page served over HTTP may come from the developer server itself. */
  pageURL?: string;
  developerServer?: string;
  fetch?: typeof fetch;
  probeTimeoutMs?: number;
}

/** The address fragment the program hands the key in: "#velmora-secret=<key>". */
export const SECRET_FRAGMENT = "velmora-secret";
const SECRET_STORAGE_KEY = "velmora-secret";

/**
 * This run's key: taken from the address's fragment into the tab's session
 * storage (and out of the address, so it is not bookmarked or shared), or the
 * one kept there by an earlier load of this tab.
 */
export function takePageSecret(page: Pick<Window, "location" | "history" | "sessionStorage">): string | null {
  const fragment = new URLSearchParams(page.location.hash.replace(/^#/, ""));
  const given = fragment.get(SECRET_FRAGMENT);
  let storage: Storage | null = null;
  try {
    storage = page.sessionStorage;
  } catch {
    // Storage refused (a strict browser setting): the key lives only in this load.
  }
  if (given) {
    storage?.setItem(SECRET_STORAGE_KEY, given);
    fragment.delete(SECRET_FRAGMENT);
    const rest = fragment.toString();
    page.history.replaceState(page.history.state, "", page.location.pathname + page.location.search + (rest ? `#${rest}` : ""));
    return given;
  }
  return storage?.getItem(SECRET_STORAGE_KEY) ?? null;
}

function browserEnvironment(): BridgeEnvironment {
  if (typeof window === "undefined") return {};
  return { native: window.velmora, pageURL: window.location.href, secret: window.velmora ? null : takePageSecret(window) };
}

/** The addresses to ask for a developer server, in order: the page's own origin, then the usual port. */
export function developerServerCandidates(pageURL: string | undefined, developerServer = DEVELOPER_SERVER): string[] {
  const candidates: string[] = [];
  if (pageURL) {
    try {
      const page = new URL(pageURL);
      if (page.protocol === "http:" || page.protocol === "https:") candidates.push(page.origin);
    } catch {
      // Not an address: only the usual port is left.
    }
  }
  const usual = developerServer.replace(/\/+$/, "");
  if (!candidates.includes(usual)) candidates.push(usual);
  return candidates;
}

async function answersHealth(base: string, fetchFn: typeof fetch, timeoutMs: number): Promise<boolean> {
  try {
    const response = await fetchFn(`${base}/api/health`, { signal: AbortSignal.timeout(timeoutMs) });
    if (!response.ok) return false;
    const answer: unknown = await response.json();
    return answer !== null && typeof answer === "object" && (answer as { ok?: unknown }).ok === true;
  } catch {
    return false;
  }
}

export async function chooseBridge(environment: BridgeEnvironment = browserEnvironment()): Promise<Bridge> {
  if (environment.native) {
    console.info("[Bridge] using the program's window bridge");
    return createNativeBridge(environment.native);
  }

  const fetchFn = environment.fetch ?? ((input, init) => fetch(input, init));
  const timeoutMs = environment.probeTimeoutMs ?? PROBE_TIMEOUT_MS;
  for (const base of developerServerCandidates(environment.pageURL, environment.developerServer)) {
    if (await answersHealth(base, fetchFn, timeoutMs)) {
      console.info(`[Bridge] using the developer server at ${base}`);
      return createHttpBridge(base, { fetch: environment.fetch, secret: environment.secret ?? null });
    }
  }

  // A player must never take sample data for their own: a production build
  // leaves this branch out, and the sample chunk with it.
  if (import.meta.env.DEV) {
    const { createSampleBridge } = await import("./sample");
    console.info("[Bridge] no program and no developer server found: using built-in sample data");
    return createSampleBridge();
  }
  throw new Error(NO_PROGRAM_MESSAGE);
}
