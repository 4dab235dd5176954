import { beforeEach, describe, expect, it, vi } from "vitest";
import type { Bridge, OperationArgs, OperationName } from "./bridge";
import { operationNames } from "./operations.generated";
import { createSampleBridge } from "./sample";

const NOW = new Date(2026, 11, 15, 18, 30).getTime();
const nowSeconds = Math.floor(NOW / 1000);
const DAY = 86_400;

const argsOf: { [K in OperationName]?: OperationArgs<K> } = {
  CheckLLMProviderHealth: ["rag"],
  CreateChatSession: ["A question"],
  DeleteChatSession: ["sample-session-1"],
  GetAPIKey: ["groq"],
  GetChatMessages: ["sample-session-1"],
  GetCrowdPricesForRealm: ["Dreamscythe", "Horde"],
  GetGoldHistory: [7],
  GetMarketTrends: [7],
  GetScanHistoryDetail: ["2026-12-15"],
  OpenAuthURL: ["https://velmora.app/downloads/VelmoraCompanion.zip"],
  SaveChatMessage: ["sample-session-1", "user", "Hello", ""],
  SearchInventory: [""],
  SendChatMessage: ["Hello", [], "", "sample-session-1"],
  SendChatTurn: ["1", "Where should I farm?", [], ""],
  SetAPIKey: ["groq", "gsk-test"],
  SetAuthState: ["token", { id: "u1", email: "a@b.c", name: "A" }],
  SetAuthToken: ["token"],
  SetCurrentPhase: ["phase2"],
  SetLLMProvider: ["rag"],
  SetMainCharacter: ["Caelindra-Dreamscythe"],
  SetNextPhaseDate: ["2027-01-15"],
  SetNextPhaseETA: ["Q1"],
  SetRAGServiceURL: ["http://localhost:8000"],
  SetWoWPath: ["C:\\WoW"],
  UpdateChatSessionTitle: ["sample-session-1", "Renamed"],
  WCLGetCharacter: ["us", "dreamscythe", "Caelindra"],
  WCLGetCharacterParses: ["us", "dreamscythe", "Caelindra", 0, "hps"],
  WCLGetEncounterRankings: ["us", "dreamscythe", "Caelindra", 652, "hps"],
  WCLGetFightGraph: ["abc", 1, "Healing", 0],
  WCLGetFightSummary: ["abc", 1, "Caelindra"],
  WCLGetFightTable: ["abc", 1, "Healing", 0],
  WCLGetReport: ["abc"],
  WCLGetWorldRankings: [652, "Paladin", "Holy", "hps", 1],
  WCLGetZones: [0],
};

const LINK = /^\|cff[0-9a-f]{6}\|Hitem:\d+(:0){7}\|h\[[^\]]+\]\|h\|r$/;

function callAny(bridge: Bridge, name: OperationName): Promise<unknown> {
  const args = (argsOf[name] ?? []) as unknown[];
  return (bridge.call as (name: OperationName, ...args: unknown[]) => Promise<unknown>)(name, ...args);
}

describe("sample bridge", () => {
  let bridge: Bridge;
  let open: ReturnType<typeof vi.fn>;

  beforeEach(() => {
    open = vi.fn();
    bridge = createSampleBridge({ now: () => NOW, chatDelayMs: 0, openExternal: open });
  });

  it.each([...operationNames])("answers %s", async (name) => {
    await expect(callAny(bridge, name)).resolves.not.toBeUndefined();
  });

  it("holds one level-70 character with bags, bank, professions, cooldowns and equipment", async () => {
    const account = await bridge.call("GetAccountData");
    const characters = Object.values(account.characters);
    expect(characters).toHaveLength(1);
    const [hero] = characters;
    expect(hero).toMatchObject({ level: 70, class: "PALADIN", race: "Blood Elf", faction: "Horde" });
    expect(account.totalGold).toBe(hero!.money);

    expect(Object.keys(hero!.bags)).toHaveLength(5);
    expect(Object.keys(hero!.bank ?? {}).length).toBeGreaterThan(0);
    expect(hero!.bankLastUpdate).toBeGreaterThan(0);
    for (const bag of [...Object.values(hero!.bags), ...Object.values(hero!.bank!)]) {
      for (const [slot, item] of Object.entries(bag.items)) {
        expect(Number(slot)).toBeLessThanOrEqual(bag.size);
        expect(item.link).toMatch(LINK);
        expect(item.link).toContain(`|Hitem:${item.id}:`);
        expect(item.link).toContain(`[${item.name}]`);
      }
    }

    expect(Object.values(hero!.professions)).toEqual([
      expect.objectContaining({ skill: 375, maxSkill: 375 }),
      expect.objectContaining({ skill: 375, maxSkill: 375 }),
    ]);
    const cooldowns = Object.values(hero!.cooldowns);
    expect(cooldowns.filter((c) => c.ready)).toHaveLength(1);
    expect(cooldowns.filter((c) => !c.ready && c.readyAt > nowSeconds && c.remaining > 0)).toHaveLength(1);

    for (const slot of [1, 3, 5, 7, 10, 16]) {
      const equipped = hero!.equipment[slot];
      expect(equipped, `slot ${slot}`).toBeDefined();
      expect(equipped!.link).toMatch(LINK);
    }
    expect(hero!.spec).toMatchObject({ primaryTreeName: "Holy", totalPoints: 61 });
    expect(hero!.combatStats?.bonusHealing).toBeGreaterThan(0);
  });

  it("has an auction scan of about a dozen items with five days of history up to today", async () => {
    const { ahPrices } = await bridge.call("GetAccountData");
    const items = Object.values(ahPrices!.items);
    expect(items.length).toBeGreaterThanOrEqual(10);
    const today = new Date(NOW).toISOString().slice(0, 10);
    for (const item of items) {
      const dates = Object.keys(item.history).sort();
      expect(dates).toHaveLength(5);
      expect(dates.at(-1)).toBe(today);
      expect(item.history[today]).toBe(item.currentPrice);
    }
    const history = await bridge.call("GetScanHistory");
    expect(history.map((entry) => entry.date)).toEqual([...new Set(items.flatMap((i) => Object.keys(i.history)))].sort().reverse());
    const detail = await bridge.call("GetScanHistoryDetail", today);
    expect(detail.itemCount).toBe(items.length);
  });

  it("computes valuation, search and trends from the sample account", async () => {
    const [valuation] = await bridge.call("GetInventoryValuation");
    expect(valuation!.totalValue).toBe(valuation!.bagValue + valuation!.bankValue);
    expect(valuation!.topItems.length).toBeLessThanOrEqual(10);
    expect(valuation!.topItems[0]!.totalValue).toBeGreaterThanOrEqual(valuation!.topItems.at(-1)!.totalValue);

    const ore = await bridge.call("SearchInventory", "  ORE ");
    expect(ore.map((r) => r.item.name)).toEqual(expect.arrayContaining(["Eternium Ore", "Adamantite Ore", "Fel Iron Ore"]));
    expect(ore.every((r) => /ore/i.test(r.item.name))).toBe(true);
    expect(ore.some((r) => r.location.startsWith("Bank "))).toBe(true);

    const trends = await bridge.call("GetMarketTrends", 7);
    expect(trends.length).toBeGreaterThan(0);
    expect(trends.some((t) => t.changePercent > 20)).toBe(true);
    expect(trends.some((t) => t.changePercent < -15)).toBe(true);
  });

  it("keeps seven days of gold, newest last", async () => {
    const week = await bridge.call("GetGoldHistory", 7);
    expect(week).toHaveLength(7);
    expect(week.every((s) => s.timestamp > nowSeconds - 7 * DAY && s.timestamp <= nowSeconds)).toBe(true);
    expect(week.at(-1)!.gold).toBe((await bridge.call("GetAccountData")).totalGold);
    expect(await bridge.call("GetGoldHistory", 3)).toHaveLength(3);
  });

  it("keeps chat sessions in memory", async () => {
    const before = await bridge.call("GetChatSessions");
    const id = await bridge.call("CreateChatSession", "Flask prices");
    await bridge.call("SaveChatMessage", id, "user", "What do flasks sell for?", "");
    const answer = await bridge.call("SendChatMessage", "What do flasks sell for?", [], "", id);
    expect(answer.response).toMatch(/sample/i);
    expect(answer.response).toMatch(/\]\(https:\/\/www\.wowhead\.com\/tbc\/item=\d+\)/);
    await bridge.call("SaveChatMessage", id, "assistant", answer.response, answer.provider);

    const sessions = await bridge.call("GetChatSessions");
    expect(sessions).toHaveLength(before.length + 1);
    expect(sessions[0]).toMatchObject({ id, title: "Flask prices" });
    const stored = await bridge.call("GetChatMessages", id);
    expect(stored.map((m) => [m.role, m.provider])).toEqual([
      ["user", undefined],
      ["assistant", "rag"],
    ]);

    await bridge.call("DeleteChatSession", id);
    expect(await bridge.call("GetChatSessions")).toHaveLength(before.length);
    expect(await bridge.call("GetChatMessages", id)).toEqual([]);
  });

  it("skips sign-in and set-up", async () => {
    await expect(bridge.call("GetAuthState")).resolves.toEqual({ isAuthenticated: false, deviceId: "sample-device" });
    await expect(bridge.call("DetectWoWPath")).resolves.not.toBe("");
    await expect(bridge.call("GetDetectedAccounts")).resolves.toEqual(["SAMPLE"]);
    await expect(bridge.call("IsAddonInstalled")).resolves.toBe(true);
    await expect(bridge.call("WCLCheckHealth")).resolves.toEqual({ configured: false, connected: false });
  });

  it("lists the seven providers with only the built-in one installed", async () => {
    const providers = await bridge.call("GetAvailableProviders");
    expect(providers.map((p) => p.name)).toEqual(["claude", "gemini", "rag", "claude_api", "openai", "gemini_api", "groq"]);
    expect(providers.filter((p) => p.installed).map((p) => p.name)).toEqual(["rag"]);
    await bridge.call("SetAPIKey", "groq", "gsk-test");
    expect((await bridge.call("GetAvailableProviders")).find((p) => p.name === "groq")?.hasApiKey).toBe(true);
  });

  it("follows phase changes", async () => {
    const config = await bridge.call("GetPhaseConfig");
    expect(config!.phases.map((p) => p.id)).toEqual(["prepatch", "pre-raid", "phase1", "phase2", "phase3", "phase4", "phase5"]);
    expect((await bridge.call("GetPhaseInfo"))!.currentPhase!.id).toBe("phase1");

    await bridge.call("SetCurrentPhase", "phase3");
    const info = await bridge.call("GetPhaseInfo");
    expect(info).toMatchObject({ currentPhase: { id: "phase3", status: "current" }, nextPhase: { id: "phase4" }, daysUntilNext: null });
    expect((await bridge.call("GetPhaseConfig"))!.phases.map((p) => p.status)).toEqual([
      "past", "past", "past", "past", "current", "future", "future",
    ]);
    await bridge.call("SetCurrentPhase", "no-such-phase");
    expect((await bridge.call("GetPhaseInfo"))!.currentPhase!.id).toBe("phase3");
  });

  it("opens addresses outside the page and only logs event registrations", async () => {
    await bridge.call("OpenAuthURL", "https://velmora.app/auth");
    expect(open).toHaveBeenCalledWith("https://velmora.app/auth");
    const info = vi.spyOn(console, "info").mockImplementation(() => {});
    const off = bridge.on("data-updated", () => {});
    expect(info).toHaveBeenCalledWith(expect.stringContaining("data-updated"));
    off();
    info.mockRestore();
  });
});

describe("sample bridge dates", () => {
  it("follow the clock", async () => {
    const later = NOW + 30 * DAY * 1000;
    const bridge = createSampleBridge({ now: () => later, chatDelayMs: 0 });
    const { lastSync, ahPrices } = await bridge.call("GetAccountData");
    expect(lastSync).toBeGreaterThan(later / 1000 - DAY);
    expect(Object.keys(ahPrices!.items[22457]!.history)).toContain(new Date(later).toISOString().slice(0, 10));
  });
});
