// Best-in-slot lists: an item's rank, how close a gear set is to the lists,
// and what a slot could be upgraded to.
import { GEAR_SLOTS } from "./slots";
import type { BisData, BisEntry, EquippedItems, GearSlot } from "./types";

/** Keeps the object form of a parsed bis-data.json; lists that are not arrays read as empty. */
export function parseBisData(json: unknown): BisData {
  if (json === null || typeof json !== "object" || Array.isArray(json)) throw new Error("bis-data.json is not an object");
  return json as BisData;
}

export function bisList(bis: BisData, specId: string | null | undefined, slot: string, phase = "p1"): BisEntry[] {
  if (!specId) return [];
  const list = bis[specId]?.[phase]?.[slot];
  return Array.isArray(list) ? list : [];
}

/** The rank of the first entry with the item's id, or undefined when the item is not listed. */
export function bisRank(bis: BisData, itemId: number, specId: string | null | undefined, slot: string, phase = "p1"): number | undefined {
  return bisList(bis, specId, slot, phase).find((entry) => entry.id === itemId)?.rank;
}

const RANK_SCORES: Readonly<Record<number, number>> = { 1: 100, 2: 85, 3: 70 };
const OTHER_RANK_SCORE = 50;

export function rankScore(rank: number | undefined): number {
  if (rank === undefined) return 0;
  return RANK_SCORES[rank] ?? OTHER_RANK_SCORE;
}

export interface SlotBisScore {
  slotId: GearSlot;
  hasBiSData: boolean;
  equippedRank: number | undefined;
  score: number;
}

export interface BisScore {
  percentage: number;
  slotsWithBiS: number;
  slotsAtBiS: number;
  slotBreakdown: SlotBisScore[];
}

export function bisScore(bis: BisData, items: EquippedItems, specId: string | null | undefined, phase: string): BisScore {
  let total = 0;
  let slotsWithBiS = 0;
  let slotsAtBiS = 0;
  const slotBreakdown: SlotBisScore[] = [];
  for (const slot of GEAR_SLOTS) {
    const list = bisList(bis, specId, slot, phase);
    const item = items[slot];
    const equippedRank = item ? list.find((entry) => entry.id === item.id)?.rank : undefined;
    const score = rankScore(equippedRank);
    const hasBiSData = list.length > 0;
    slotBreakdown.push({ slotId: slot, hasBiSData, equippedRank, score });
    if (!hasBiSData) continue;
    slotsWithBiS++;
    total += score;
    if (equippedRank === 1) slotsAtBiS++;
  }
  return { percentage: slotsWithBiS ? Math.round(total / slotsWithBiS) : 0, slotsWithBiS, slotsAtBiS, slotBreakdown };
}

export interface SlotUpgradeInfo {
  currentRank: number | undefined;
  bestItem: BisEntry | undefined;
  bisItems: BisEntry[];
  isBiS: boolean;
  isOnBiSList: boolean;
  hasUpgrade: boolean;
  hasBiSData: boolean;
}

const NO_UPGRADE_INFO: SlotUpgradeInfo = {
  currentRank: undefined,
  bestItem: undefined,
  bisItems: [],
  isBiS: false,
  isOnBiSList: false,
  hasUpgrade: false,
  hasBiSData: false,
};

/** A slot's place on its list; pass `bis` as null while the lists are not loaded. */
export function slotUpgradeInfo(
  bis: BisData | null,
  slot: GearSlot,
  phase: string,
  specId: string | null | undefined,
  items: EquippedItems,
): SlotUpgradeInfo {
  if (!specId || !bis) return NO_UPGRADE_INFO;
  const bisItems = bisList(bis, specId, slot, phase);
  if (bisItems.length === 0) return NO_UPGRADE_INFO;
  const bestItem = bisItems[0];
  const item = items[slot];
  if (!item) return { ...NO_UPGRADE_INFO, bestItem, bisItems, hasUpgrade: true, hasBiSData: true };
  const currentRank = bisItems.find((entry) => entry.id === item.id)?.rank;
  const isBiS = currentRank === 1;
  return { currentRank, bestItem, bisItems, isBiS, isOnBiSList: currentRank !== undefined, hasUpgrade: !isBiS, hasBiSData: true };
}

/** A rank badge's tint: gold, silver, bronze, then grey. */
export function rankBadgeTone(rank: number): "gold" | "silver" | "bronze" | "grey" {
  if (rank === 1) return "gold";
  if (rank === 2) return "silver";
  if (rank === 3) return "bronze";
  return "grey";
}
