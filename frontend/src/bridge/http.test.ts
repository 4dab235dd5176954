import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { BridgeError } from "./bridge";
import type { Bridge, OperationName } from "./bridge";
import { createHttpBridge, DEV_VERSION } from "./http";
import { closedPortBase, FetchEventSource, json, startTestServer, text } from "./testServer";
import type { RecordedRequest, Reply, TestServer } from "./testServer";

const NOW = Date.UTC(2026, 11, 15, 12, 0, 0);
const day = 86_400;
const nowSeconds = NOW / 1000;

interface Row {
  name: OperationName;
  args: unknown[];
  method: "GET" | "POST";
  path: string;
  query?: Record<string, string>;
  body?: unknown;
  reply?: unknown;
  result: unknown;
}

const addonStatus = { installed: false, installedVersion: "", bundledVersion: "1.0.0", updateAvailable: false };
const account = { characters: {}, totalGold: 0, lastSync: 1, addonVersion: "1.4" };
const history = [{ role: "assistant", content: "Hello!" }];

const rows: Row[] = [
  { name: "DetectWoWPath", args: [], method: "GET", path: "/api/detect-wow-path", reply: { path: "C:\\WoW" }, result: "C:\\WoW" },
  { name: "GetWoWPath", args: [], method: "GET", path: "/api/wow-path", reply: { path: "C:\\WoW" }, result: "C:\\WoW" },
  { name: "SetWoWPath", args: ["D:\\Games\\WoW"], method: "POST", path: "/api/wow-path", body: { path: "D:\\Games\\WoW" }, reply: { ok: true }, result: null },
  { name: "GetDetectedAccounts", args: [], method: "GET", path: "/api/detected-accounts", reply: ["ACCOUNT1"], result: ["ACCOUNT1"] },
  { name: "IsAddonInstalled", args: [], method: "GET", path: "/api/addon-status", reply: addonStatus, result: false },
  { name: "GetAddonStatus", args: [], method: "GET", path: "/api/addon-status", reply: addonStatus, result: addonStatus },
  { name: "InstallAddon", args: [], method: "POST", path: "/api/install-addon", reply: { version: "1.0.0" }, result: "1.0.0" },
  { name: "GetAccountData", args: [], method: "GET", path: "/api/account-data", reply: account, result: account },
  { name: "GetMainCharacter", args: [], method: "GET", path: "/api/main-character", reply: { charKey: "Arwen-Dreamscythe" }, result: "Arwen-Dreamscythe" },
  { name: "SetMainCharacter", args: ["Arwen-Dreamscythe"], method: "POST", path: "/api/main-character", body: { charKey: "Arwen-Dreamscythe" }, reply: { ok: true }, result: null },
  { name: "SearchInventory", args: ["fel iron"], method: "GET", path: "/api/search-inventory", query: { q: "fel iron" }, reply: [], result: [] },
  { name: "GetInventoryValuation", args: [], method: "GET", path: "/api/inventory-valuation", reply: [], result: [] },
  {
    name: "GetGoldHistory",
    args: [7],
    method: "GET",
    path: "/api/gold-history",
    reply: [
      { timestamp: nowSeconds - 20 * day, gold: 100 },
      { timestamp: nowSeconds - 6 * day, gold: 200 },
      { timestamp: nowSeconds - 3600, gold: 300 },
    ],
    result: [
      { timestamp: nowSeconds - 6 * day, gold: 200 },
      { timestamp: nowSeconds - 3600, gold: 300 },
    ],
  },
  { name: "GetScanHistory", args: [], method: "GET", path: "/api/scan-history", reply: [], result: [] },
  {
    name: "GetScanHistoryDetail",
    args: ["2026-12-14"],
    method: "GET",
    path: "/api/scan-history-detail",
    query: { date: "2026-12-14" },
    reply: { date: "2026-12-14", items: [], itemCount: 0, totalValue: 0 },
    result: { date: "2026-12-14", items: [], itemCount: 0, totalValue: 0 },
  },
  { name: "GetMarketTrends", args: [30], method: "GET", path: "/api/market-trends", reply: [], result: [] },
  { name: "GetCrowdPrices", args: [], method: "GET", path: "/api/crowd-prices", reply: { realm: "R", items: [] }, result: { realm: "R", items: [] } },
  { name: "CheckRAGHealth", args: [], method: "GET", path: "/api/rag-health", reply: { healthy: true }, result: true },
  { name: "GetRAGServiceURL", args: [], method: "GET", path: "/api/rag-url", reply: { url: "http://localhost:8000" }, result: "http://localhost:8000" },
  { name: "SetRAGServiceURL", args: ["http://localhost:9000"], method: "POST", path: "/api/rag-url", body: { url: "http://localhost:9000" }, reply: { ok: true }, result: null },
  { name: "GetAvailableProviders", args: [], method: "GET", path: "/api/providers", reply: [{ name: "rag" }], result: [{ name: "rag" }] },
  { name: "GetLLMProvider", args: [], method: "GET", path: "/api/llm-provider", reply: { provider: "gemini" }, result: "gemini" },
  { name: "SetLLMProvider", args: ["groq"], method: "POST", path: "/api/llm-provider", body: { provider: "groq" }, reply: { ok: true }, result: null },
  { name: "GetCurrentProvider", args: [], method: "GET", path: "/api/current-provider", reply: { provider: "rag" }, result: "rag" },
  {
    name: "SendChatMessage",
    args: ["What should I craft?", history, "gear", "session-1"],
    method: "POST",
    path: "/api/chat",
    body: { message: "What should I craft?", history, advisorType: "gear" },
    reply: { response: "Craft flasks.", provider: "rag" },
    result: { response: "Craft flasks.", provider: "rag" },
  },
  { name: "CreateChatSession", args: ["Flasks"], method: "POST", path: "/api/chat-sessions", body: { title: "Flasks" }, reply: { id: "s-9" }, result: "s-9" },
  { name: "GetChatSessions", args: [], method: "GET", path: "/api/chat-sessions", reply: [], result: [] },
  {
    name: "SaveChatMessage",
    args: ["s-9", "assistant", "Craft flasks.", "rag"],
    method: "POST",
    path: "/api/chat-messages",
    body: { sessionId: "s-9", role: "assistant", content: "Craft flasks.", provider: "rag" },
    reply: { ok: true },
    result: null,
  },
  { name: "GetChatMessages", args: ["s-9"], method: "GET", path: "/api/chat-messages", query: { sessionId: "s-9" }, reply: [], result: [] },
  { name: "DeleteChatSession", args: ["s-9"], method: "POST", path: "/api/chat-session-delete", query: { sessionId: "s-9" }, reply: { ok: true }, result: null },
  { name: "UpdateChatSessionTitle", args: ["s-9", "Alchemy"], method: "POST", path: "/api/chat-session-title", body: { sessionId: "s-9", title: "Alchemy" }, reply: { ok: true }, result: null },
  { name: "GetAuthState", args: [], method: "GET", path: "/api/auth-state", reply: { isAuthenticated: false, deviceId: "d" }, result: { isAuthenticated: false, deviceId: "d" } },
  { name: "GetDeviceID", args: [], method: "GET", path: "/api/device-id", reply: { deviceId: "d-1" }, result: "d-1" },
  { name: "GetAPIURL", args: [], method: "GET", path: "/api/api-url", reply: { url: "https://api.example" }, result: "https://api.example" },
  { name: "GetStartWithSession", args: [], method: "GET", path: "/api/start-with-session", reply: { enabled: true }, result: true },
  { name: "GetDataFileCopyBudget", args: [], method: "GET", path: "/api/data-file-copy-budget", reply: { megabytes: 250 }, result: 250 },
  { name: "SetDataFileCopyBudget", args: [1000], method: "POST", path: "/api/data-file-copy-budget", body: { megabytes: 1000 }, reply: { ok: true }, result: null },
  { name: "SetStartWithSession", args: [false], method: "POST", path: "/api/start-with-session", body: { enabled: false }, reply: { ok: true }, result: null },
  { name: "GetSyncStatus", args: [], method: "GET", path: "/api/sync-status", reply: { isAuthenticated: false, lastSync: 0 }, result: { isAuthenticated: false, lastSync: 0 } },
  { name: "TriggerCloudSync", args: [], method: "POST", path: "/api/trigger-sync", reply: { isAuthenticated: true, lastSync: 5 }, result: { isAuthenticated: true, lastSync: 5 } },
  { name: "WCLCheckHealth", args: [], method: "GET", path: "/api/wcl/health", reply: { configured: true, connected: true }, result: { configured: true, connected: true } },
  { name: "WCLGetZones", args: [1], method: "GET", path: "/api/wcl/zones", query: { expansionId: "1" }, reply: [], result: [] },
  {
    name: "WCLGetCharacterParses",
    args: ["us", "dreamscythe", "Arwen", 0, "hps"],
    method: "GET",
    path: "/api/wcl/character/parses",
    query: { region: "us", realm: "dreamscythe", name: "Arwen", zoneId: "0", metric: "hps" },
    reply: { id: 1, name: "Arwen", classID: 2 },
    result: { id: 1, name: "Arwen", classID: 2 },
  },
  {
    name: "WCLGetEncounterRankings",
    args: ["eu", "spineshatter", "Zülja", 652, "dps"],
    method: "GET",
    path: "/api/wcl/character/encounter",
    query: { region: "eu", realm: "spineshatter", name: "Zülja", encounterId: "652", metric: "dps" },
    reply: { encounterRankings: null, name: "Zülja" },
    result: { encounterRankings: null, name: "Zülja" },
  },
  {
    name: "WCLGetFightSummary",
    args: ["aBc12", 7, "Arwen"],
    method: "GET",
    path: "/api/wcl/report/aBc12/fight/7/summary",
    query: { playerName: "Arwen" },
    reply: { code: "aBc12" },
    result: { code: "aBc12" },
  },
  {
    name: "WCLGetFightTable",
    args: ["aBc12", 7, "Healing", 12],
    method: "GET",
    path: "/api/wcl/report/aBc12/fight/7/table",
    query: { dataType: "Healing", sourceId: "12" },
    reply: { code: "aBc12" },
    result: { code: "aBc12" },
  },
  {
    name: "WCLGetFightGraph",
    args: ["aBc12", 7, "DamageDone", 0],
    method: "GET",
    path: "/api/wcl/report/aBc12/fight/7/graph",
    query: { dataType: "DamageDone", sourceId: "0" },
    reply: { code: "aBc12" },
    result: { code: "aBc12" },
  },
  { name: "GetPhaseInfo", args: [], method: "GET", path: "/api/phase-info", reply: null, result: null },
  { name: "GetPhaseConfig", args: [], method: "GET", path: "/api/phase-config", reply: { version: 3 }, result: { version: 3 } },
  { name: "SetCurrentPhase", args: ["phase2"], method: "POST", path: "/api/set-phase", body: { phaseId: "phase2" }, reply: { ok: true }, result: null },
];

/** Operations the developer server has no route for, and what the page answers instead. */
const withoutRoute: [OperationName, unknown[], unknown][] = [
  ["SelectDirectory", [], ""],
  // The page downloads its exports itself in a browser.
  ["SaveExportFile", ["prices.csv", "Item,Price\n"], ""],
  ["GetAPIKey", ["groq"], ""],
  ["SetAPIKey", ["groq", "key"], null],
  ["HasAnyLLMAvailable", [], false],
  ["GetCrowdRealms", [], []],
  ["WCLGetReport", ["aBc12"], { code: "aBc12", title: "", startTime: 0, endTime: 0 }],
  ["GetAppVersion", [], DEV_VERSION],
  [
    "CheckForUpdate",
    [],
    {
      available: false,
      currentVersion: DEV_VERSION,
      latestVersion: DEV_VERSION,
      releaseNotes: "",
      downloadURL: "",
      publishedAt: "",
    },
  ],
  ["PerformUpdate", [], null],
  ["RestartApp", [], null],
  ["QuitApp", [], null],
];

function callAny(bridge: Bridge, name: OperationName, args: unknown[]): Promise<unknown> {
  return (bridge.call as (name: OperationName, ...args: unknown[]) => Promise<unknown>)(name, ...args);
}

describe("HTTP bridge", () => {
  let server: TestServer;
  let answer: (request: RecordedRequest) => Reply;
  let bridge: Bridge;

  beforeEach(async () => {
    answer = () => text("not found\n", 404);
    server = await startTestServer((request) => answer(request));
    bridge = createHttpBridge(server.base + "/", { now: () => NOW, EventSource: FetchEventSource });
  });
  afterEach(async () => {
    await server.close();
  });

  it.each(rows.map((row) => [row.name, row] as const))("%s speaks its route", async (_name, row) => {
    answer = () => json(row.reply);
    await expect(callAny(bridge, row.name, row.args)).resolves.toEqual(row.result);
    expect(server.requests).toEqual([
      { method: row.method, path: row.path, query: row.query ?? {}, body: row.body },
    ]);
  });

  it("refreshes providers from the provider list and the selected provider", async () => {
    answer = (request) => (request.path === "/api/providers" ? json([{ name: "rag" }]) : json({ provider: "rag" }));
    await expect(bridge.call("RefreshProviders")).resolves.toEqual({
      providers: [{ name: "rag" }],
      currentProvider: "rag",
      switched: false,
      switchedTo: "",
    });
    expect(server.requests.map((r) => `${r.method} ${r.path}`).sort()).toEqual([
      "GET /api/llm-provider",
      "GET /api/providers",
    ]);
  });

  it.each(withoutRoute)("%s answers without asking the server", async (name, args, expected) => {
    await expect(callAny(bridge, name, args)).resolves.toEqual(expected);
    expect(server.requests).toEqual([]);
  });

  it("opens sign-in addresses in a new browser tab", async () => {
    const open = vi.spyOn(window, "open").mockReturnValue(null);
    await expect(bridge.call("OpenAuthURL", "https://velmora.app/auth")).resolves.toBeNull();
    expect(open).toHaveBeenCalledWith("https://velmora.app/auth", "_blank", "noopener");
    expect(server.requests).toEqual([]);
    open.mockRestore();
  });

  it.each([
    ["a plain-text error", text("WoW path not set\n", 500), "WoW path not set"],
    ["a JSON error", json({ error: "fight not found" }, 500), "fight not found"],
    ["an empty error", text("", 404), "request failed with status 404"],
    ["a JSON body without an error", json({ reason: "x" }, 400), '{"reason":"x"}'],
  ])("rejects %s with its text", async (_kind, reply, message) => {
    answer = () => reply;
    const failure = bridge.call("GetAccountData");
    await expect(failure).rejects.toBeInstanceOf(BridgeError);
    await expect(failure).rejects.toThrow(message);
  });

  it("rejects when the server cannot be reached", async () => {
    const gone = createHttpBridge(await closedPortBase());
    await expect(gone.call("GetAccountData")).rejects.toThrow(/^the developer server cannot be reached: /);
  });

  it("delivers data-updated from the event stream while subscribed", async () => {
    const before = FetchEventSource.opened.length;
    const other = bridge.on("update-available", () => {});
    expect(FetchEventSource.opened.length).toBe(before);

    const first = vi.fn();
    const second = vi.fn();
    const offFirst = bridge.on("data-updated", first);
    const offSecond = bridge.on("data-updated", second);
    expect(FetchEventSource.opened.length).toBe(before + 1);
    const source = FetchEventSource.opened.at(-1)!;
    expect(source.url).toBe(`${server.base}/api/events`);

    await vi.waitFor(() => expect(server.streams()).toBe(1));
    server.push("event: data-updated\ndata: {}\n\n");
    await vi.waitFor(() => expect(first).toHaveBeenCalledTimes(1));
    await vi.waitFor(() => expect(second).toHaveBeenCalledTimes(1));

    offFirst();
    expect(source.closed).toBe(false);
    offSecond();
    offSecond();
    expect(source.closed).toBe(true);
    await vi.waitFor(() => expect(server.streams()).toBe(0));
    other();
  });
});
