import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { MutationObserver, QueryClient, QueryObserver, type QueryKey } from "@tanstack/react-query";
import { installFakeBridge } from "../../tests/fakeBridge";
import { sampleAccount, sampleCharacter } from "@/app/testStores";
import { INVALIDATED_ON_DATA_UPDATE, invalidateChatSession, invalidateOnDataUpdate, mutations, queries } from "./queries";

const client = () => new QueryClient({ defaultOptions: { queries: { retry: false } } });

describe("cached reads", () => {
  it.each([
    [queries.account(), Infinity],
    [queries.crowdPrices("Spineshatter", "Horde"), 60_000],
    [queries.phaseInfo(), Infinity],
    [queries.phaseConfig(), Infinity],
    [queries.providers(), Infinity],
    [queries.selectedProvider(), Infinity],
    [queries.serviceURL(), Infinity],
    [queries.mainCharacter(), Infinity],
    [queries.apiKeys(["groq"]), 0],
    [queries.inventoryValuation(), 120_000],
    [queries.searchInventory("x"), 120_000],
    [queries.goldHistory(7), 300_000],
    [queries.scanHistory(), 300_000],
    [queries.scanHistoryDetail("2026-12-01"), 600_000],
    [queries.marketTrends(7), 300_000],
    [queries.chatSessions(), 30_000],
    [queries.chatMessages("s"), 30_000],
    [queries.wclZones(1001), 3_600_000],
    [queries.wclHealth(), 60_000],
  ])("%j is fresh for %i ms", (options, ms) => expect(options.staleTime).toBe(ms));
});

describe("data-updated", () => {
  // One key of every read the page makes.
  const everyRead: QueryKey[] = [
    queries.account().queryKey,
    queries.crowdPrices("Spineshatter", "Horde").queryKey,
    queries.phaseInfo().queryKey,
    queries.phaseConfig().queryKey,
    queries.providers().queryKey,
    queries.selectedProvider().queryKey,
    queries.serviceURL().queryKey,
    queries.mainCharacter().queryKey,
    queries.apiKeys(["groq"]).queryKey,
    queries.inventoryValuation().queryKey,
    queries.searchInventory("ore").queryKey,
    queries.goldHistory(7).queryKey,
    queries.scanHistory().queryKey,
    queries.scanHistoryDetail("2026-12-01").queryKey,
    queries.marketTrends(7).queryKey,
    queries.dataFileCopies().queryKey,
    queries.dataFileCopyBudget().queryKey,
    queries.chatSessions().queryKey,
    queries.chatMessages("s").queryKey,
    queries.wclZones(1001).queryKey,
    queries.wclHealth().queryKey,
    queries.wclParses("us", "realm", "name", "dps").queryKey,
    queries.wclEncounterRankings("us", "realm", "name", 649, "dps").queryKey,
    queries.wclFightSummary("abc", 1, "me").queryKey,
  ];

  it("marks exactly the listed reads stale", async () => {
    expect(new Set(everyRead.map((key) => key[0])).size).toBe(Object.keys(queries).length);
    const cache = client();
    for (const key of everyRead) cache.setQueryData(key, 1);
    await invalidateOnDataUpdate(cache);
    const stale = everyRead.filter((key) => cache.getQueryState(key)?.isInvalidated).map((key) => key[0]);
    expect(stale).toEqual([...INVALIDATED_ON_DATA_UPDATE]);
  });

  it("reads the account again while it is watched", async () => {
    let reads = 0;
    installFakeBridge({ GetAccountData: () => (++reads, sampleAccount()) });
    const cache = client();
    cache.setQueryData(queries.account().queryKey, sampleAccount());
    const stop = new QueryObserver(cache, queries.account()).subscribe(() => {});
    expect(reads).toBe(0);
    await invalidateOnDataUpdate(cache);
    expect(reads).toBe(1);
    stop();
  });
});

describe("crowd prices", () => {
  beforeEach(() => vi.useFakeTimers({ toFake: ["Date"] }));
  afterEach(() => vi.useRealTimers());

  it.each([
    ["same realm within a minute", 59_000, "Spineshatter", "Horde", 1],
    ["same realm after a minute", 60_001, "Spineshatter", "Horde", 2],
    ["another realm within a minute", 1_000, "Thunderstrike", "Horde", 2],
    ["another faction within a minute", 1_000, "Spineshatter", "Alliance", 2],
  ])("%s", async (_case, later, realm, faction, reads) => {
    const bridge = installFakeBridge({ GetCrowdPrices: () => ({ items: [] }) });
    const cache = client();
    vi.setSystemTime(1_000_000);
    await cache.fetchQuery(queries.crowdPrices("Spineshatter", "Horde"));
    vi.setSystemTime(1_000_000 + later);
    await cache.fetchQuery(queries.crowdPrices(realm, faction));
    expect(bridge.calls).toHaveLength(reads);
  });

  it("a data update makes the next view read them again", async () => {
    const bridge = installFakeBridge({ GetCrowdPrices: () => ({ items: [] }) });
    const cache = client();
    await cache.fetchQuery(queries.crowdPrices("R", "H"));
    await invalidateOnDataUpdate(cache);
    await cache.fetchQuery(queries.crowdPrices("R", "H"));
    expect(bridge.calls).toHaveLength(2);
  });
});

describe("the account", () => {
  const other = sampleAccount({ "Jaina-Realm": sampleCharacter({ name: "Jaina" }) });
  it.each([
    ["characters replace characters", sampleAccount(), other, other],
    ["an answer without characters keeps those shown", other, sampleAccount({}), other],
    ["an answer without characters replaces no account", null, sampleAccount({}), sampleAccount({})],
  ])("%s", async (_case, cached, answer, held) => {
    installFakeBridge({ GetAccountData: () => answer });
    const cache = client();
    cache.setQueryData(queries.account().queryKey, cached);
    await cache.fetchQuery({ ...queries.account(), staleTime: 0 });
    expect(cache.getQueryData(queries.account().queryKey)).toEqual(held);
  });

  it("a failed read is not retried and keeps what was shown", async () => {
    const bridge = installFakeBridge({
      GetAccountData: () => {
        throw "lua: unexpected symbol";
      },
    });
    const cache = new QueryClient({ defaultOptions: { queries: { retry: 1 } } });
    const shown = sampleAccount();
    cache.setQueryData(queries.account().queryKey, shown);
    await expect(cache.fetchQuery({ ...queries.account(), staleTime: 0 })).rejects.toThrow("lua: unexpected symbol");
    expect(bridge.calls).toHaveLength(1);
    expect(cache.getQueryState(queries.account().queryKey)).toMatchObject({ status: "error", data: shown });
  });
});

describe("writes", () => {
  // The table's rows mix writes; each row passes the variables its write takes.
  async function run(cache: QueryClient, options: object, variables: unknown) {
    await new MutationObserver(cache, options as never).mutate(variables as never);
  }

  it.each([
    ["selecting a provider", mutations.selectProvider(), "groq", queries.selectedProvider().queryKey, "groq"],
    ["choosing the main character", mutations.setMainCharacter(), "Jaina-Area52", queries.mainCharacter().queryKey, "Jaina-Area52"],
    ["saving the service address", mutations.saveServiceURL(), "https://cloud.example.org", queries.serviceURL().queryKey, "https://cloud.example.org"],
  ])("%s keeps the value it wrote, without a read", async (_case, options, value, key, held) => {
    const bridge = installFakeBridge();
    const cache = client();
    await run(cache, options, value);
    expect(bridge.calls).toHaveLength(1);
    expect(cache.getQueryData(key)).toBe(held);
  });

  it.each([
    ["saving an API key", mutations.saveAPIKey(), { provider: "groq", key: "gsk" }, ["GetAvailableProviders", "GetAPIKey"]],
    ["choosing the phase", mutations.setCurrentPhase(), "p2", ["GetPhaseInfo", "GetPhaseConfig"]],
    ["deleting a chat", mutations.deleteChatSession(), "s1", ["GetChatSessions"]],
  ])("%s marks only what it changed stale", async (_case, options, variables, changed) => {
    installFakeBridge();
    const cache = client();
    const keys: QueryKey[] = [
      queries.providers().queryKey,
      queries.selectedProvider().queryKey,
      queries.apiKeys(["groq"]).queryKey,
      queries.phaseInfo().queryKey,
      queries.phaseConfig().queryKey,
      queries.chatSessions().queryKey,
      queries.account().queryKey,
    ];
    for (const key of keys) cache.setQueryData(key, []);
    await run(cache, options, variables);
    const stale = keys.filter((key) => cache.getQueryState(key)?.isInvalidated).map((key) => key[0]);
    expect(stale).toEqual(changed);
  });

  it("deleting a chat drops its row at once and forgets its messages", async () => {
    let finish: () => void = () => {};
    installFakeBridge({ DeleteChatSession: () => new Promise<void>((resolve) => (finish = resolve)) });
    const cache = client();
    cache.setQueryData(queries.chatSessions().queryKey, [
      { id: "a", title: "A", createdAt: 0, updatedAt: 0 },
      { id: "b", title: "B", createdAt: 0, updatedAt: 0 },
    ]);
    cache.setQueryData(queries.chatMessages("a").queryKey, []);
    const done = run(cache, mutations.deleteChatSession(), "a");
    await vi.waitFor(() => expect(cache.getQueryData(queries.chatSessions().queryKey)?.map((s) => s.id)).toEqual(["b"]));
    finish();
    await done;
    expect(cache.getQueryState(queries.chatMessages("a").queryKey)).toBeUndefined();
  });

  it("a stored chat turn marks the sessions and that session's messages stale", async () => {
    const cache = client();
    for (const key of [queries.chatSessions().queryKey, queries.chatMessages("s1").queryKey, queries.chatMessages("s2").queryKey]) {
      cache.setQueryData(key, []);
    }
    await invalidateChatSession(cache, "s1");
    expect(cache.getQueryState(queries.chatSessions().queryKey)?.isInvalidated).toBe(true);
    expect(cache.getQueryState(queries.chatMessages("s1").queryKey)?.isInvalidated).toBe(true);
    expect(cache.getQueryState(queries.chatMessages("s2").queryKey)?.isInvalidated).toBe(false);
  });
});
