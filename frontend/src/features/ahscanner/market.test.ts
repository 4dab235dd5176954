import { describe, expect, it } from "vitest";
import {
  aiInsight,
  categories,
  changeLabel,
  crowdDifference,
  crowdMark,
  crowdVerdict,
  filterRows,
  insightText,
  marketRow,
  marketRows,
  marketStats,
  nextSort,
  oldestPrice,
  priceChange,
  shortWeekday,
  signalFor,
  signalLabel,
  signalRank,
  sortRows,
} from "./market";
import { ahItem } from "./testing";

describe("change and signal", () => {
  it.each([
    ["oldest price 0", { "2024-03-01": 0, "2024-03-05": 90 }, 100, 0, "—"],
    ["no history", {}, 100, 0, "—"],
    ["no current price", { "2024-03-01": 100 }, 0, 0, "—"],
    ["fell 11 %", { "2024-03-01": 100, "2024-03-04": 120 }, 89, -11, "BUY"],
    ["rose 11 %", { "2024-03-02": 100 }, 111, 11, "SELL"],
    ["exactly −10 % holds", { "2024-03-02": 100 }, 90, -10, "HOLD"],
    ["exactly 10 % holds", { "2024-03-02": 100 }, 110, 10, "HOLD"],
    ["3 % holds", { "2024-03-02": 100 }, 103, 3, "HOLD"],
    ["2.9 % is quiet", { "2024-03-02": 1000 }, 1029, 2.9, "—"],
  ])("%s", (_case, history, current, change, label) => {
    const row = marketRow(ahItem({ itemId: 1, history, currentPrice: current }));
    expect(row.change).toBeCloseTo(change, 6);
    expect(row.signal).toBe(label);
  });

  it("the oldest price is the one under the smallest date key", () => {
    expect(oldestPrice({ "2024-03-10": 5, "2024-03-02": 7, "2024-03-05": 9 })).toBe(7);
    expect(oldestPrice({})).toBeUndefined();
    expect(priceChange(120, 100)).toBeCloseTo(20);
  });

  it.each([
    [-10.01, "buy"],
    [10.01, "sell"],
    [-2.99, null],
    [5, "hold"],
  ])("signal of %f", (change, signal) => expect(signalFor(change)).toBe(signal));

  it("a signal the scan gives wins and ranks", () => {
    expect(signalLabel("buy", "hot")).toBe("HOT");
    expect(signalLabel(null, "CRAFT")).toBe("CRAFT");
    expect(["HOT", "SELL", "BUY", "CRAFT", "HOLD", "—"].map(signalRank)).toEqual([5, 4, 3, 2, 1, 0]);
  });

  it.each([
    [0, "─"],
    [12.4, "▲ 12%"],
    [-7.6, "▼ 8%"],
  ])("change %f shows %s", (change, text) => expect(changeLabel(change)).toBe(text));
});

describe("crowd comparison", () => {
  const crowd = { itemId: 1, itemName: "x", minPrice: 50, maxPrice: 150, avgPrice: 100, medianPrice: 100, numReports: 4, lastUpdated: "" };
  it.each([
    [112, "▲", "12% above crowd avg"],
    [88, "▼", "12% below crowd avg"],
    [110, "─", undefined],
    [90, "─", undefined],
  ])("price %i against an average of 100", (price, symbol, tooltip) => {
    expect(crowdMark(crowdDifference(price, crowd))).toEqual(tooltip ? { symbol, tooltip } : { symbol });
  });

  it("no crowd data is level", () => expect(crowdMark(crowdDifference(100, undefined))).toEqual({ symbol: "─" }));

  it.each([
    [6, "Your AH is 6% higher than crowd average. Good time to SELL!"],
    [-12.4, "Your AH is 12% lower than crowd average. Good time to BUY!"],
    [5, "Price is within normal range of crowd average."],
    [-5, "Price is within normal range of crowd average."],
  ])("verdict for %f", (difference, text) => expect(crowdVerdict(difference)).toBe(text));
});

describe("AI insight", () => {
  it.each([
    [-12.3, "Price dropped 12% this week. Consider buying if you expect demand to increase."],
    [8.6, "Price increased 9% this week. Consider selling before the market corrects."],
    [5, "Price is stable. Hold for now and watch for market changes."],
    [-5, "Price is stable. Hold for now and watch for market changes."],
  ])("change %f", (change, text) => expect(insightText(aiInsight(change))).toBe(text));
});

describe("market stats", () => {
  it("high, low and the rounded mean need two points", () => {
    const week = [
      { date: "2024-03-01", price: 100 },
      { date: "2024-03-02", price: 101 },
      { date: "2024-03-03", price: 102 },
    ];
    expect(marketStats(90, week, 100)).toEqual({ current: 90, start: 100, high: 102, low: 100, average: 101 });
    expect(marketStats(90, week.slice(0, 1), 100)).toEqual({ current: 90, start: 100 });
    expect(marketStats(90, [], undefined)).toEqual({ current: 90 });
  });

  it("short weekdays of dates", () => {
    expect(["2024-03-04", "2024-03-09", "2024-03-10"].map(shortWeekday)).toEqual(["Mon", "Sat", "Sun"]);
  });
});

describe("rows, categories, search and sort", () => {
  const items = {
    "1": ahItem({ itemId: 1, name: "Fel Iron Ore", category: "Trade Goods", currentPrice: 300, history: { "2024-03-01": 200 } }),
    "2": ahItem({ itemId: 2, name: "adamantite ore", category: "Trade Goods", currentPrice: 900, history: { "2024-03-01": 1000 } }),
    "3": ahItem({ itemId: 3, name: "Primal Fire", category: "", currentPrice: 500, history: {}, signal: "HOT" }),
    "4": ahItem({ itemId: 4, name: "   ", currentPrice: 1 }),
    "5": ahItem({ itemId: 5, name: "Major Healing Potion", category: "Consumable", currentPrice: 100, history: { "2024-03-01": 80 } }),
  };
  const rows = marketRows(items);

  it("items without a name are left out; categories are sorted with Other", () => {
    expect(rows.map((r) => r.id).sort()).toEqual([1, 2, 3, 5]);
    expect(categories(rows)).toEqual(["All", "Consumable", "Other", "Trade Goods"]);
  });

  it("search is a case-insensitive name match within the category", () => {
    expect(filterRows(rows, "ORE", "All").map((r) => r.id).sort()).toEqual([1, 2]);
    expect(filterRows(rows, "ore", "Consumable")).toEqual([]);
    expect(filterRows(rows, "", "Other").map((r) => r.id)).toEqual([3]);
  });

  it.each([
    ["name", "asc", [2, 1, 5, 3]],
    ["price", "desc", [2, 3, 1, 5]],
    ["change", "desc", [1, 5, 3, 2]],
    ["signal", "desc", [3, 1, 5, 2]],
  ] as const)("by %s %s", (key, direction, order) => {
    expect(sortRows(rows, key, direction).map((r) => r.id)).toEqual(order);
  });

  it("crowd sorting puts items without crowd data last when descending", () => {
    const crowd = new Map([
      [1, 20],
      [2, -30],
    ]);
    expect(sortRows(rows, "crowd", "desc", crowd).map((r) => r.id)).toEqual([1, 2, 5, 3]);
  });

  it("a new header sorts descending, the same header flips", () => {
    expect(nextSort({ key: "name", direction: "asc" }, "price")).toEqual({ key: "price", direction: "desc" });
    expect(nextSort({ key: "price", direction: "desc" }, "price")).toEqual({ key: "price", direction: "asc" });
    expect(nextSort({ key: "price", direction: "asc" }, "price")).toEqual({ key: "price", direction: "desc" });
  });
});
