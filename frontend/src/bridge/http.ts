// The developer server's bridge: each operation the server serves becomes its
// request under /api/, and "data-updated" comes from its event stream. Used when
// the page runs in an ordinary browser next to `velmora --dev-server`.
import { BridgeError, errorText } from "./bridge";
import type { Bridge, EventName, EventPayloads, OperationArgs, OperationName, OperationResult } from "./bridge";
import { emptyAnswer } from "./emptyAnswers";
import type * as R from "./records";

/** The version this page reports when it talks to the developer server. */
export const DEV_VERSION = "1.0.0-dev";

/** The part of the browser's EventSource this bridge uses. */
export interface EventSourceLike {
  addEventListener(type: string, listener: () => void): void;
  close(): void;
}
export type EventSourceConstructor = new (url: string) => EventSourceLike;

export interface HttpBridgeOptions {
  fetch?: typeof fetch;
  /** The stream of "data-updated"; the browser's EventSource unless given. */
  EventSource?: EventSourceConstructor;
  /** Opens an address outside the page (a new browser tab unless given). */
  openExternal?: (url: string) => void;
  now?: () => number;
}

type Query = Record<string, string | number>;

interface Request {
  method: "GET" | "POST";
  path: string;
  query?: Query;
  body?: unknown;
  /** Only for quick requests; a model's answer may take minutes and is never cut off. */
  timeoutMs?: number;
}

type Send = (request: Request) => Promise<unknown>;

/** How an operation is answered: usually one request, sometimes an answer of the page's own. */
type Handler<K extends OperationName> = (send: Send, ...args: OperationArgs<K>) => Promise<OperationResult<K>>;
type Handlers = { [K in OperationName]?: Handler<K> };

const HEALTH_TIMEOUT_MS = 15_000;

const get = (path: string, query?: Query, timeoutMs?: number): Request => ({ method: "GET", path, query, timeoutMs });
const post = (path: string, body?: unknown, query?: Query): Request => ({ method: "POST", path, body, query });

function field(answer: unknown, key: string): unknown {
  return answer !== null && typeof answer === "object" ? (answer as Record<string, unknown>)[key] : undefined;
}
const textField = (key: string) => (answer: unknown) => {
  const value = field(answer, key);
  return typeof value === "string" ? value : "";
};
const boolField = (key: string) => (answer: unknown) => field(answer, key) === true;
const numberField = (key: string) => (answer: unknown) => {
  const value = field(answer, key);
  return typeof value === "number" ? value : 0;
};
const done = () => null;

/** The answer as the record the route serves; the server is the program itself, so it is trusted. */
const as =
  <T>() =>
  (answer: unknown) =>
    answer as T;
const list =
  <T>() =>
  (answer: unknown) =>
    (Array.isArray(answer) ? answer : []) as T[];

const reportPath = (code: string, fightId: number, endpoint: string) =>
  `/api/wcl/report/${encodeURIComponent(code)}/fight/${fightId}/${endpoint}`;

function routes(options: Required<Pick<HttpBridgeOptions, "openExternal" | "now">>): Handlers {
  return {
    DetectWoWPath: (send) => send(get("/api/detect-wow-path")).then(textField("path")),
    DetectAllWoWInstallations: (send) =>
      send(get("/api/detect-all-wow-installations")).then(list<R.WoWInstallation>()),
    GetWoWPath: (send) => send(get("/api/wow-path")).then(textField("path")),
    SetWoWPath: (send, path) => send(post("/api/wow-path", { path })).then(done),
    GetDetectedAccounts: (send) => send(get("/api/detected-accounts")).then(list<string>()),
    IsAddonInstalled: (send) => send(get("/api/addon-status")).then(boolField("installed")),
    GetAddonStatus: (send) => send(get("/api/addon-status")).then(as<R.AddonStatus>()),
    InstallAddon: (send) => send(post("/api/install-addon")).then(textField("version")),

    GetAccountData: (send) => send(get("/api/account-data")).then(as<R.AccountData>()),
    GetMainCharacter: (send) => send(get("/api/main-character")).then(textField("charKey")),
    SetMainCharacter: (send, charKey) => send(post("/api/main-character", { charKey })).then(done),

    SearchInventory: (send, q) => send(get("/api/search-inventory", { q })).then(list<R.InventorySearchResult>()),
    GetInventoryValuation: (send) => send(get("/api/inventory-valuation")).then(list<R.InventoryValuation>()),
    // The server always answers 30 days; keep those the caller asked for.
    GetGoldHistory: async (send, days) => {
      const snapshots = list<R.GoldSnapshot>()(await send(get("/api/gold-history")));
      const since = Math.floor(options.now() / 1000) - days * 86_400;
      return snapshots.filter((snapshot) => snapshot.timestamp > since);
    },
    GetScanHistory: (send) => send(get("/api/scan-history")).then(list<R.ScanHistoryEntry>()),
    GetScanHistoryDetail: (send, date) =>
      send(get("/api/scan-history-detail", { date })).then(as<R.ScanHistoryDetail>()),
    // The server's trends always cover 7 days.
    GetMarketTrends: (send) => send(get("/api/market-trends")).then(list<R.MarketTrend>()),
    GetCrowdPrices: (send) => send(get("/api/crowd-prices")).then(as<R.CrowdPricesData>()),
    ListDataFileCopies: (send) => send(get("/api/data-file-copies")).then(list<R.AccountCopies>()),
    RestoreDataFileCopy: (send, account, copyId) =>
      send(post("/api/restore-data-file-copy", { account, copyId })).then(as<R.RestoreOutcome>()),
    GetDataFileCopyBudget: (send) => send(get("/api/data-file-copy-budget")).then(numberField("megabytes")),
    SetDataFileCopyBudget: (send, megabytes) => send(post("/api/data-file-copy-budget", { megabytes })).then(done),

    CheckRAGHealth: (send) =>
      send(get("/api/rag-health", undefined, HEALTH_TIMEOUT_MS)).then(boolField("healthy")),
    GetRAGServiceURL: (send) => send(get("/api/rag-url")).then(textField("url")),
    SetRAGServiceURL: (send, url) => send(post("/api/rag-url", { url })).then(done),
    GetAvailableProviders: (send) => send(get("/api/providers")).then(list<R.ProviderInfo>()),
    GetLLMProvider: (send) => send(get("/api/llm-provider")).then(textField("provider")),
    SetLLMProvider: (send, provider) => send(post("/api/llm-provider", { provider })).then(done),
    GetCurrentProvider: (send) => send(get("/api/current-provider")).then(textField("provider")),
    // No route of its own: the chat panels' periodic refresh must not empty the provider list.
    RefreshProviders: async (send) => {
      const [providers, current] = await Promise.all([
        send(get("/api/providers")).then(list<R.ProviderInfo>()),
        send(get("/api/llm-provider")).then(textField("provider")),
      ]);
      return { providers, currentProvider: current, switched: false, switchedTo: "" };
    },

    SendChatMessage: (send, message, history, advisorType) =>
      send(post("/api/chat", { message, history, advisorType })).then(as<R.ChatResponse>()),
    CreateChatSession: (send, title) => send(post("/api/chat-sessions", { title })).then(textField("id")),
    UpdateChatSessionTitle: (send, sessionId, title) =>
      send(post("/api/chat-session-title", { sessionId, title })).then(done),
    SaveChatMessage: (send, sessionId, role, content, provider) =>
      send(post("/api/chat-messages", { sessionId, role, content, provider })).then(done),
    GetChatSessions: (send) => send(get("/api/chat-sessions")).then(list<R.ChatSession>()),
    GetChatMessages: (send, sessionId) =>
      send(get("/api/chat-messages", { sessionId })).then(list<R.ChatMessageRecord>()),
    DeleteChatSession: (send, sessionId) => send(post("/api/chat-session-delete", undefined, { sessionId })).then(done),

    OpenAuthURL: async (_send, url) => {
      options.openExternal(url);
      return null;
    },
    GetAuthState: (send) => send(get("/api/auth-state")).then(as<R.AuthState>()),
    GetDeviceID: (send) => send(get("/api/device-id")).then(textField("deviceId")),
    GetAPIURL: (send) => send(get("/api/api-url")).then(textField("url")),

    GetStartWithSession: (send) => send(get("/api/start-with-session")).then(boolField("enabled")),
    SetStartWithSession: (send, enabled) => send(post("/api/start-with-session", { enabled })).then(done),

    GetSyncStatus: (send) => send(get("/api/sync-status")).then(as<R.SyncStatus>()),
    TriggerCloudSync: (send) => send(post("/api/trigger-sync")).then(as<R.SyncStatus>()),

    WCLCheckHealth: (send) =>
      send(get("/api/wcl/health", undefined, HEALTH_TIMEOUT_MS)).then(as<R.WCLHealthResponse>()),
    WCLGetZones: (send, expansionId) => send(get("/api/wcl/zones", { expansionId })).then(list<R.WCLZone>()),
    WCLGetCharacterParses: (send, region, realm, name, zoneId, metric) =>
      send(get("/api/wcl/character/parses", { region, realm, name, zoneId, metric })).then(
        as<R.WCLCharacterParses>(),
      ),
    WCLGetEncounterRankings: (send, region, realm, name, encounterId, metric) =>
      send(get("/api/wcl/character/encounter", { region, realm, name, encounterId, metric })).then(
        as<R.WCLEncounterRankings>(),
      ),
    WCLGetFightSummary: (send, code, fightId, playerName) =>
      send(get(reportPath(code, fightId, "summary"), { playerName })).then(as<R.WCLFightSummary>()),
    WCLGetFightTable: (send, code, fightId, dataType, sourceId) =>
      send(get(reportPath(code, fightId, "table"), { dataType, sourceId })).then(as<R.WCLFightTable>()),
    WCLGetFightGraph: (send, code, fightId, dataType, sourceId) =>
      send(get(reportPath(code, fightId, "graph"), { dataType, sourceId })).then(as<R.WCLFightGraph>()),

    GetPhaseInfo: (send) => send(get("/api/phase-info")).then(as<R.PhaseInfo | null>()),
    GetPhaseConfig: (send) => send(get("/api/phase-config")).then(as<R.PhaseConfig | null>()),
    SetCurrentPhase: (send, phaseId) => send(post("/api/set-phase", { phaseId })).then(done),

    // There is no updater behind the developer server.
    GetAppVersion: async () => DEV_VERSION,
    CheckForUpdate: async () => ({ ...emptyAnswer("CheckForUpdate"), currentVersion: DEV_VERSION, latestVersion: DEV_VERSION }),
  };
}

/** The text of a failed answer: the JSON "error" member when there is one, else the body itself. */
function failureText(status: number, body: string): string {
  const text = body.trim();
  try {
    const error = field(JSON.parse(text), "error");
    if (typeof error === "string" && error) return error;
  } catch {
    // Plain text, as most routes answer.
  }
  return text || `request failed with status ${status}`;
}

function makeSend(baseURL: string, fetchFn: typeof fetch): Send {
  return async (request) => {
    const search = request.query
      ? "?" + new URLSearchParams(Object.entries(request.query).map(([k, v]) => [k, String(v)])).toString()
      : "";
    const init: RequestInit = { method: request.method };
    if (request.body !== undefined) {
      init.headers = { "Content-Type": "application/json" };
      init.body = JSON.stringify(request.body);
    }
    if (request.timeoutMs) init.signal = AbortSignal.timeout(request.timeoutMs);

    let response: Response;
    let body: string;
    try {
      response = await fetchFn(baseURL + request.path + search, init);
      body = await response.text();
    } catch (reason) {
      if ((reason as { name?: unknown } | null)?.name === "TimeoutError") {
        throw new BridgeError("the developer server did not answer in time");
      }
      throw new BridgeError(`the developer server cannot be reached: ${errorText(reason)}`);
    }
    if (!response.ok) throw new BridgeError(failureText(response.status, body));
    if (!body.trim()) return null;
    try {
      return JSON.parse(body) as unknown;
    } catch {
      throw new BridgeError(`the developer server's answer to ${request.path} is not JSON`);
    }
  };
}

function defaultOpenExternal(url: string): void {
  window.open(url, "_blank", "noopener");
}

export function createHttpBridge(baseURL: string, options: HttpBridgeOptions = {}): Bridge {
  const base = baseURL.replace(/\/+$/, "");
  const send = makeSend(base, options.fetch ?? ((input, init) => fetch(input, init)));
  const handlers = routes({
    openExternal: options.openExternal ?? defaultOpenExternal,
    now: options.now ?? Date.now,
  });

  const call = <K extends OperationName>(name: K, ...args: OperationArgs<K>): Promise<OperationResult<K>> => {
    const handler = handlers[name] as Handler<K> | undefined;
    // The server serves only part of the operations; the rest answer empty.
    if (!handler) return Promise.resolve(emptyAnswer(name, ...args));
    return handler(send, ...args);
  };

  const dataUpdated = new Set<() => void>();
  let stream: EventSourceLike | null = null;
  let warned = false;

  const openStream = () => {
    const Source = options.EventSource ?? globalThis.EventSource;
    if (!Source) {
      if (!warned) console.warn("[Bridge] this browser has no EventSource; the page will not follow game data changes");
      warned = true;
      return;
    }
    stream = new Source(`${base}/api/events`);
    stream.addEventListener("data-updated", () => {
      for (const handler of Array.from(dataUpdated)) {
        try {
          handler();
        } catch (error) {
          console.error('[Bridge] a "data-updated" handler failed', error);
        }
      }
    });
  };

  const on = <E extends EventName>(event: E, handler: (...payload: EventPayloads[E]) => void) => {
    // The developer server sends only "data-updated"; other subscriptions are kept but never fire.
    if (event !== "data-updated") return () => {};
    const relay = () => (handler as () => void)();
    dataUpdated.add(relay);
    if (!stream) openStream();
    return () => {
      if (!dataUpdated.delete(relay) || dataUpdated.size > 0) return;
      stream?.close();
      stream = null;
    };
  };

  return { kind: "http", call, on };
}
