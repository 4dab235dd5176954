import { describe, expect, it } from "vitest";
import { bisList, bisRank, bisScore, rankBadgeTone, rankScore, slotUpgradeInfo } from "./bis";
import { bisSpecIds, bisSpecsForItem } from "./bisIndex";
import { toPlannerItem } from "./plannerItems";
import { record, shippedData } from "./testData";
import type { BisData, EquippedItems, PlannerItem } from "./types";

const planned = (id: number, slot = "HEAD"): PlannerItem => ({ id, name: `#${id}`, icon: "", quality: 4, itemLevel: 100, slot, stats: {} });

// A Fury warrior's phase-1 head list with Mask of the Deceiver at rank 3.
const bis: BisData = {
  "warrior-fury": {
    p1: {
      HEAD: [
        { id: 29021, name: "Warbringer Battle-Helm", source: "T4 token", rank: 1 },
        { id: 28775, name: "Thundering Greathelm", source: "Magtheridon", rank: 2 },
        { id: 32087, name: "Mask of the Deceiver", source: "Vendor - Badge of Justice (25)", rank: 3 },
        { id: 27455, name: "Irondrake Faceguard", source: "Heroic", rank: 4 },
      ],
      NECK: [{ id: 1, name: "Neck", source: "x", rank: 1 }],
      SHOULDERS: [],
    },
  },
};

describe("ranks", () => {
  it("Mask of the Deceiver at rank 3 scores 70 and shows the badge 3", () => {
    expect(bisRank(bis, 32087, "warrior-fury", "HEAD")).toBe(3);
    const score = bisScore(bis, { HEAD: planned(32087) }, "warrior-fury", "p1");
    expect(score.slotBreakdown.find((s) => s.slotId === "HEAD")).toEqual({ slotId: "HEAD", hasBiSData: true, equippedRank: 3, score: 70 });
    expect(rankBadgeTone(3)).toBe("bronze");
  });

  it.each([
    [1, 100],
    [2, 85],
    [3, 70],
    [4, 50],
    [12, 50],
    [undefined, 0],
  ])("rank %s scores %d", (rank, score) => expect(rankScore(rank)).toBe(score));

  it("the rank is the first entry's with the id; lists default to phase 1", () => {
    const runs: BisData = { s: { p1: { HEAD: [{ id: 5, name: "a", source: "", rank: 2 }, { id: 5, name: "a", source: "", rank: 1 }] } } };
    expect(bisRank(runs, 5, "s", "HEAD")).toBe(2);
    expect(bisList(runs, "s", "HEAD")).toHaveLength(2);
    expect(bisList(runs, "s", "HEAD", "p2")).toEqual([]);
    expect(bisList(runs, null, "HEAD")).toEqual([]);
    expect(bisRank(runs, 6, "s", "HEAD")).toBeUndefined();
  });

  it("on the shipped lists a Fury warrior's rank-3 phase-1 helm scores 70", () => {
    const { bis: shipped } = shippedData();
    const third = bisList(shipped, "warrior-fury", "HEAD", "p1").find((entry) => entry.rank === 3)!;
    expect(bisScore(shipped, { HEAD: planned(third.id) }, "warrior-fury", "p1").slotBreakdown[0]!.score).toBe(70);
  });
});

describe("bisScore", () => {
  it("counts only slots with a list; an empty or unlisted slot scores 0", () => {
    const items: EquippedItems = { HEAD: planned(29021), NECK: planned(77, "NECK"), SHOULDERS: planned(29021, "SHOULDERS") };
    expect(bisScore(bis, items, "warrior-fury", "p1")).toMatchObject({ percentage: 50, slotsWithBiS: 2, slotsAtBiS: 1 });
    expect(bisScore(bis, {}, "warrior-fury", "p1")).toMatchObject({ percentage: 0, slotsWithBiS: 2, slotsAtBiS: 0 });
    expect(bisScore(bis, items, "mage-fire", "p1")).toMatchObject({ percentage: 0, slotsWithBiS: 0 });
  });
});

describe("slotUpgradeInfo", () => {
  it.each([
    ["no specialisation", null, {}, { hasBiSData: false, hasUpgrade: false }],
    ["an empty list", "warrior-fury", {}, { hasBiSData: false }],
  ])("%s: nothing to show", (_name, spec, items, expected) =>
    expect(slotUpgradeInfo(bis, "SHOULDERS", "p1", spec, items as EquippedItems)).toMatchObject({ ...expected, bisItems: [] }),
  );

  it("while the lists load nothing is shown", () => {
    expect(slotUpgradeInfo(null, "HEAD", "p1", "warrior-fury", {}).hasBiSData).toBe(false);
  });

  it.each([
    ["empty slot", undefined, { currentRank: undefined, isBiS: false, isOnBiSList: false, hasUpgrade: true }],
    ["rank 1", 29021, { currentRank: 1, isBiS: true, isOnBiSList: true, hasUpgrade: false }],
    ["rank 3", 32087, { currentRank: 3, isBiS: false, isOnBiSList: true, hasUpgrade: true }],
    ["not listed", 5, { currentRank: undefined, isBiS: false, isOnBiSList: false, hasUpgrade: true }],
  ])("%s", (_name, id, expected) => {
    const info = slotUpgradeInfo(bis, "HEAD", "p1", "warrior-fury", id ? { HEAD: planned(id) } : {});
    expect(info).toMatchObject({ ...expected, hasBiSData: true });
    expect(info.bestItem?.id).toBe(29021);
    expect(info.bisItems).toHaveLength(4);
  });
});

describe("best-in-slot listings of an item", () => {
  const listed: BisData = {
    "warrior-fury": { p1: { TRINKET1: [{ id: 7, name: "T", source: "A", rank: 2 }], TRINKET2: [{ id: 7, name: "T", source: "A", rank: 1 }] } },
    "rogue-combat": { p1: { TRINKET2: [{ id: 7, name: "T", source: "B", rank: 3 }] }, p2: { TRINKET1: [{ id: 7, name: "T", source: "C", rank: 1 }] } },
    "warrior-arms": { p1: { MAINHAND: [{ id: 7, name: "T", source: "D", rank: 1 }] } },
  };

  it("the detail panel lists each specialisation once, with both trinket slots read, best rank first", () => {
    expect(bisSpecsForItem(listed, record({ id: 7, slot: "TRINKET1" })).map((l) => [l.specId, l.rank, l.source])).toEqual([
      ["warrior-fury", 1, "A"],
      ["rogue-combat", 3, "B"],
    ]);
  });

  it("the browser badge counts any phase-1 list, specialisations in table order", () => {
    expect(bisSpecIds(listed, 7)).toEqual(["warrior-arms", "warrior-fury", "rogue-combat"]);
    expect(bisSpecIds(listed, 8)).toEqual([]);
  });

  it("a planner item keeps its rank by id", () => {
    const item = toPlannerItem(record({ id: 32087, name: "Mask of the Deceiver" }));
    expect(bisScore(bis, { HEAD: item }, "warrior-fury", "p1").slotBreakdown[0]!.equippedRank).toBe(3);
  });
});
