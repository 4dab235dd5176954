import { describe, expect, it } from "vitest";
import type * as R from "./records";
import { inventoryValuation, marketTrends, priceChange, scanHistory, scanHistoryDetail } from "./sampleAnalytics";

const NOW = new Date(2026, 11, 15, 12).getTime();
const daysAgo = (n: number) => new Date(NOW - n * 86_400_000).toISOString().slice(0, 10);

function ahItem(itemId: number, currentPrice: number, history: Record<string, number>): R.AHItem {
  return {
    itemId,
    name: `Item ${itemId}`,
    category: "Trade Goods",
    quality: 1,
    currentPrice,
    lastUpdate: 0,
    history,
    source: "test",
    needsEnrichment: false,
  };
}

function accountWith(items: R.AHItem[], bagItems: R.BagItem[] = []): R.AccountData {
  return {
    characters: {
      "A-Realm": {
        name: "A",
        realm: "Realm",
        class: "MAGE",
        race: "Human",
        level: 70,
        faction: "Alliance",
        money: 0,
        bags: { 0: { size: 16, items: Object.fromEntries(bagItems.map((item, i) => [i + 1, item])) } },
        equipment: {},
        professions: {},
        cooldowns: {},
        lastUpdate: 0,
      },
    },
    totalGold: 0,
    lastSync: 0,
    addonVersion: "",
    ahPrices: { items: Object.fromEntries(items.map((i) => [i.itemId, i])), scanTime: 0, realm: "Realm", faction: "Alliance" },
  };
}

describe("price change", () => {
  it.each([
    ["against the oldest price inside the window", 120, { [daysAgo(3)]: 100, [daysAgo(1)]: 110 }, 20],
    ["without a current price", 0, { [daysAgo(1)]: 100 }, 0],
    ["with only old dates", 120, { [daysAgo(20)]: 100 }, 0],
    ["with only zero prices", 120, { [daysAgo(2)]: 0 }, 0],
    ["with one-digit months", 120, { "2026-5-3": 100 }, 0],
  ])("%s", (_case, current, history, expected) => {
    expect(priceChange(ahItem(1, current, history), 7, NOW)).toBeCloseTo(expected);
  });
});

describe("market trends", () => {
  it("derives the old price from the change and ranks by its size", () => {
    const account = accountWith([
      ahItem(1, 1000, { [daysAgo(2)]: 800 }),
      ahItem(2, 600, { [daysAgo(2)]: 1000 }),
      ahItem(3, 500, { [daysAgo(2)]: 500 }),
    ]);
    const trends = marketTrends(account, 7, NOW);
    expect(trends.map((t) => [t.itemId, t.oldPrice, t.newPrice])).toEqual([
      [2, 1000, 600],
      [1, 800, 1000],
    ]);
  });
});

describe("scan history", () => {
  it("totals each date, newest first, skipping zero prices", () => {
    const account = accountWith([
      ahItem(1, 1, { "2024-03-09": 100, "2024-03-10": 0 }),
      ahItem(2, 1, { "2024-03-09": 101, "2024-03-10": 50 }),
    ]);
    expect(scanHistory(account)).toEqual([
      { date: "2024-03-10", itemCount: 1, totalValue: 50, avgPrice: 50 },
      { date: "2024-03-09", itemCount: 2, totalValue: 201, avgPrice: 100 },
    ]);
    expect(scanHistoryDetail(account, "2020-01-01")).toEqual({ date: "2020-01-01", items: [], itemCount: 0, totalValue: 0 });
    expect(scanHistoryDetail(accountWith([]), "2024-03-09")).toBe("no AH price data available");
  });
});

describe("inventory valuation", () => {
  it("values priced stacks only", () => {
    const link = "";
    const account = accountWith(
      [ahItem(10, 1500, {}), ahItem(11, 0, {})],
      [
        { id: 10, count: 20, link, name: "Fel Iron Ore" },
        { id: 11, count: 5, link, name: "Unpriced" },
        { id: 12, count: 1, link, name: "Unscanned" },
      ],
    );
    const [record] = inventoryValuation(account) as R.InventoryValuation[];
    expect(record).toMatchObject({ bagValue: 30_000, bankValue: 0, totalValue: 30_000, itemCount: 1 });
    expect(inventoryValuation(accountWith([]))).toBe("no AH price data available - run an Auctionator scan first");
  });
});
