// Which bridge the page talks through, decided once before anything renders:
// the window's own bridge, else a developer server that answers its health
// check, else built-in sample data.
import type { Bridge } from "./bridge";
import { createHttpBridge } from "./http";
import { createNativeBridge } from "./native";
import type { VelmoraNative } from "./native";

/** Where `velmora --dev-server` listens unless told otherwise. */
export const DEVELOPER_SERVER = "http://127.0.0.1:8080";
const PROBE_TIMEOUT_MS = 1500;

export interface BridgeEnvironment {
  native?: VelmoraNative | undefined;
  /** The page's own address; a page served over HTTP may come from the developer server itself. */
  pageURL?: string;
  developerServer?: string;
  fetch?: typeof fetch;
  probeTimeoutMs?: number;
}

function browserEnvironment(): BridgeEnvironment {
  if (typeof window === "undefined") return {};
  return { native: window.velmora, pageURL: window.location.href };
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
      return createHttpBridge(base, { fetch: environment.fetch });
    }
  }

  // Loaded only here, so the window and the developer server never download the sample data.
  const { createSampleBridge } = await import("./sample");
  console.info("[Bridge] no program and no developer server found: using built-in sample data");
  return createSampleBridge();
}
