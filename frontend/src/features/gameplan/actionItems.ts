// The Game Plan's to-do list: caps not reached, missing enchants and gems,
// empty slots, best-in-slot upgrades and stats below target.
import type { AHPrices } from "@/bridge";
import { wowheadItemURL } from "@/lib/wowhead";
import {
  ENCHANTABLE_SLOTS,
  GEAR_SLOTS,
  actionStatText,
  bisList,
  canTakeEnchant,
  epScore,
  findItem,
  isTwoHanded,
  partnerSlot,
  sheetValue,
  slotLabel,
  wowheadSearchURL,
  type BisData,
  type EquippedItems,
  type GearSlot,
  type ItemDatabase,
  type PlannerItem,
  type RaidThresholds,
  type RoleKey,
  type StatSheet,
} from "@/features/gear";
import { referenceTier } from "./readiness";
import { bestEnchant, bestGem, priceInfo } from "./recommendations";

export type ActionPriority = "critical" | "high" | "medium" | "low" | "info";

export interface ActionItem {
  id: string;
  priority: ActionPriority;
  title: string;
  description: string;
  category: string;
  /** Copper. */
  goldCost?: number;
  priceChange?: number;
  recommendedItemId?: number;
  wowheadUrl?: string;
}

/** The groups of the list, in the order they are generated and shown. */
export const ACTION_CATEGORIES = ["Stat Caps", "Enchants", "Gems", "Missing Gear", "Gear Upgrades", "Benchmarks"] as const;

export interface ActionItemsInput {
  sheet: StatSheet;
  items: EquippedItems;
  specId: string;
  phase: string;
  role: RoleKey | null | undefined;
  ahScan?: AHPrices | null;
  db: ItemDatabase;
  bis: BisData;
  thresholds: RaidThresholds;
  /** The items were read from item links: they carry no stats and are scored by their database records. */
  itemsFromLinks: boolean;
}

const MAX_UPGRADES = 5;
const BENCHMARK_TIP_RATIO = 0.8;

function capItems(input: ActionItemsInput): ActionItem[] {
  const tier = referenceTier(input.thresholds, input.role, input.phase);
  const caps = input.role ? tier?.roles[input.role]?.hardCaps ?? [] : [];
  return caps
    .filter((cap) => sheetValue(input.sheet, cap.stat) < cap.value)
    .map((cap) => {
      const current = sheetValue(input.sheet, cap.stat);
      return {
        id: `cap-${cap.stat}`,
        priority: "critical",
        title: `${cap.label} not reached`,
        description: `You need ${cap.value - current} more ${cap.label.toLowerCase()} (${current}/${cap.value}). ${cap.description}`,
        category: "Stat Caps",
      };
    });
}

function enchantItems(input: ActionItemsInput): ActionItem[] {
  const out: ActionItem[] = [];
  for (const slot of ENCHANTABLE_SLOTS) {
    const item = input.items[slot];
    if (!item || item.enchantId) continue;
    const record = findItem(input.db, item.id);
    if (!canTakeEnchant(slot, record)) continue;
    const label = slotLabel(slot);
    const enchant = bestEnchant(slot, record, input.specId, input.phase);
    if (!enchant) {
      out.push({
        id: `enchant-${slot}`,
        priority: "high",
        title: `Missing enchant: ${label}`,
        description: `${item.name} has no enchant. Check your class guide for the best ${label.toLowerCase()} enchant.`,
        category: "Enchants",
      });
      continue;
    }
    const stats = actionStatText(enchant.stats);
    out.push({
      id: `enchant-${slot}`,
      priority: "high",
      title: `Missing enchant: ${label} — ${enchant.name}`,
      description: `${item.name} has no enchant. ${stats ? `${stats} · ` : ""}Source: ${enchant.source}`,
      category: "Enchants",
      wowheadUrl: wowheadSearchURL(enchant.name),
    });
  }
  return out;
}

const isEmptySocket = (gem: number | null | undefined) => !gem;

function gemItems(input: ActionItemsInput): ActionItem[] {
  const out: ActionItem[] = [];
  for (const slot of GEAR_SLOTS) {
    const item = input.items[slot];
    const gems = item?.gemIds;
    if (!item || !gems || !gems.some(isEmptySocket)) continue;
    const label = slotLabel(slot);
    const hasMeta = slot === "HEAD" && isEmptySocket(gems[0]) && gems.length >= 2;
    if (hasMeta) {
      const meta = bestGem(input.specId, input.phase, "meta");
      if (meta) {
        out.push({
          id: `gems-${slot}-meta`,
          priority: "high",
          title: `Empty meta socket: ${label} — ${meta.name}`,
          description: `${item.name} needs a meta gem. ${actionStatText(meta.stats)}`,
          category: "Gems",
          ...priceInfo(meta.id, input.ahScan),
          recommendedItemId: meta.id,
          wowheadUrl: wowheadSearchURL(meta.name),
        });
      }
    }
    const count = gems.filter((gem, index) => isEmptySocket(gem) && !(hasMeta && index === 0)).length;
    if (count === 0) continue;
    const plural = count > 1 ? "s" : "";
    const gem = bestGem(input.specId, input.phase);
    if (gem) {
      out.push({
        id: `gems-${slot}`,
        priority: "high",
        title: `Empty gem socket${plural}: ${label} — ${gem.name}`,
        description: `${item.name} has ${count} empty socket${plural}. ${actionStatText(gem.stats)}`,
        category: "Gems",
        ...priceInfo(gem.id, input.ahScan),
        recommendedItemId: gem.id,
        wowheadUrl: wowheadSearchURL(gem.name),
      });
    } else {
      out.push({
        id: `gems-${slot}`,
        priority: "high",
        title: `Empty gem socket${plural}: ${label}`,
        description: `${item.name} has ${count} empty gem socket${plural}. Visit a jewelcrafter or the AH for gems.`,
        category: "Gems",
      });
    }
  }
  return out;
}

/** A two-handed weapon leaves the off hand empty on purpose. */
function offHandTakenByTwoHander(input: ActionItemsInput): boolean {
  const main = input.items.MAINHAND;
  const record = main ? findItem(input.db, main.id) : undefined;
  return !!record && isTwoHanded(record);
}

function emptySlotItems(input: ActionItemsInput): ActionItem[] {
  return GEAR_SLOTS.filter((slot) => !input.items[slot])
    .filter((slot) => slot !== "OFFHAND" || !offHandTakenByTwoHander(input))
    .map((slot) => {
      const label = slotLabel(slot);
      return {
        id: `empty-${slot}`,
        priority: "medium",
        title: `Empty slot: ${label}`,
        description: `No item equipped in your ${label} slot. Check dungeons, reputation vendors, or the AH for upgrades.`,
        category: "Missing Gear",
      };
    });
}

function equippedEp(item: PlannerItem, input: ActionItemsInput): number {
  if (!input.itemsFromLinks) return epScore(item, input.specId);
  const record = findItem(input.db, item.id);
  return record ? epScore(record, input.specId) : 0;
}

function upgradeItems(input: ActionItemsInput): ActionItem[] {
  const upgrades: { gain: number; item: ActionItem }[] = [];
  for (const slot of GEAR_SLOTS) {
    const item = input.items[slot];
    if (!item) continue;
    const list = bisList(input.bis, input.specId, slot, input.phase);
    if (list.length === 0) continue;
    // For rings and trinkets, an item worn in the other slot of the pair is not this slot's upgrade.
    const partner = partnerSlot(slot as GearSlot);
    const partnerId = partner ? input.items[partner]?.id : undefined;
    const best = list.find((entry) => entry.id !== partnerId);
    if (!best || best.id === item.id) continue;
    const record = findItem(input.db, best.id);
    if (!record) continue;
    const gain = epScore(record, input.specId) - equippedEp(item, input);
    if (gain <= 0) continue;
    const label = slotLabel(slot);
    upgrades.push({
      gain,
      item: {
        id: `upgrade-${slot}`,
        priority: "medium",
        title: `Upgrade ${label}: ${best.name}`,
        description: `BiS upgrade from ${best.source}. Replace your current ${label} item.`,
        category: "Gear Upgrades",
        wowheadUrl: wowheadItemURL(best.id),
      },
    });
  }
  return upgrades
    .sort((a, b) => b.gain - a.gain)
    .slice(0, MAX_UPGRADES)
    .map((upgrade) => upgrade.item);
}

function benchmarkItems(input: ActionItemsInput): ActionItem[] {
  const tier = referenceTier(input.thresholds, input.role, input.phase);
  const benchmarks = input.role ? tier?.roles[input.role]?.benchmarks ?? [] : [];
  return benchmarks
    .filter((benchmark) => benchmark.value > 0 && sheetValue(input.sheet, benchmark.stat) / benchmark.value < BENCHMARK_TIP_RATIO)
    .map((benchmark) => ({
      id: `benchmark-${benchmark.stat}`,
      priority: "info",
      title: `${benchmark.label} below target`,
      description: `Your ${benchmark.label.toLowerCase()} is ${Math.floor(sheetValue(input.sheet, benchmark.stat))} (target: ${benchmark.value} for ${tier!.name}).`,
      category: "Benchmarks",
    }));
}

export function actionItems(input: ActionItemsInput): ActionItem[] {
  return [
    ...capItems(input),
    ...enchantItems(input),
    ...gemItems(input),
    ...emptySlotItems(input),
    ...upgradeItems(input),
    ...benchmarkItems(input),
  ];
}
