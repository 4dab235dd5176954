import { describe, expect, it } from "vitest";
import type { MarketTrend } from "@/bridge";
import { gainersAndLosers, signedPercent, trendingCount } from "./trends";
import { formatScanDate } from "./scanDates";

const trend = (itemId: number, changePercent: number): MarketTrend => ({
  itemId,
  name: `Item ${itemId}`,
  category: "",
  oldPrice: 100,
  newPrice: Math.round(100 * (1 + changePercent / 100)),
  changePercent,
});

describe("trending count", () => {
  it("12 items at ±11 % are 12 trending", () => {
    const trends = Array.from({ length: 12 }, (_, i) => trend(i, i % 2 ? 11 : -11));
    expect(trendingCount(trends)).toBe(12);
  });
  it.each([
    [[10, -10, 3], 0],
    [[10.1, -10.1, 50], 3],
    [[], 0],
  ])("%j → %i", (changes, count) => expect(trendingCount(changes.map((c, i) => trend(i, c)))).toBe(count));
  it("no answer counts nothing", () => expect(trendingCount(null)).toBe(0));
});

describe("gainers and losers", () => {
  const trends = [trend(1, 5), trend(2, -40), trend(3, 30), trend(4, -2), trend(5, 12), trend(6, -15), trend(7, 1)];
  it("the largest rises and falls, each limited", () => {
    const { gainers, losers } = gainersAndLosers(trends, 2);
    expect(gainers.map((t) => t.itemId)).toEqual([3, 5]);
    expect(losers.map((t) => t.itemId)).toEqual([2, 6]);
  });
  it("ten each at most", () => {
    const many = Array.from({ length: 30 }, (_, i) => trend(i, i - 15 || 1));
    const { gainers, losers } = gainersAndLosers(many, 10);
    expect([gainers.length, losers.length]).toEqual([10, 10]);
  });
  it.each([
    [12.34, "+12.3%"],
    [-4, "-4.0%"],
    [0, "0.0%"],
  ])("signed %f is %s", (v, text) => expect(signedPercent(v)).toBe(text));
});

describe("scan dates", () => {
  it.each([
    ["2024-03-09", "Mar 9, 2024"],
    ["2023-12-31", "Dec 31, 2023"],
    ["2024-13-01", "2024-13-01"],
    ["garbage", "garbage"],
  ])("%s shows as %s", (key, text) => expect(formatScanDate(key)).toBe(text));
});
