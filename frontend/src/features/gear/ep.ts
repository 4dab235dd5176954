// EP: an item's worth for a specialisation, the sum of the stats it counts × 10
// plus item level. Healers count an item's whole healing bonus as spell power
// (items.json keeps the part beyond spell damage under healingPower).
import { specDefinition } from "./specs";
import type { EnchantStats, ItemRecord, ItemStatKey, ItemStats, PlannerItem, RoleKey } from "./types";

const EFFECT_BASE = 500;
const EFFECT_PER_ITEM_LEVEL = 3;

function isPlannerItem(item: ItemRecord | PlannerItem): item is PlannerItem {
  return typeof (item as PlannerItem).stats === "object" && (item as PlannerItem).stats !== null;
}

function statOf(stats: ItemStats, key: ItemStatKey, role: RoleKey | undefined): number {
  const value = stats[key] ?? 0;
  if (key === "spellPower" && role === "healer") return value + (stats.healingPower ?? 0);
  return value;
}

export function epScore(item: ItemRecord | PlannerItem, specId: string | null | undefined): number {
  const spec = specDefinition(specId);
  const stats: ItemStats = isPlannerItem(item) ? item.stats : item;
  let sum = 0;
  let anyPositive = false;
  for (const key of spec?.stats ?? []) {
    const value = statOf(stats, key, spec?.role);
    if (value > 0) {
      sum += value;
      anyPositive = true;
    }
  }
  const itemLevel = item.itemLevel || 0;
  if (!anyPositive && !isPlannerItem(item) && (item.hasEquipEffect || item.hasUseEffect)) {
    return Math.round(EFFECT_BASE + itemLevel * EFFECT_PER_ITEM_LEVEL);
  }
  return Math.round(sum * 10 + itemLevel);
}

/** The EP total of a gear set, shown with one decimal. */
export function epTotal(items: Iterable<PlannerItem | undefined>, specId: string | null | undefined): number {
  let total = 0;
  for (const item of items) if (item) total += epScore(item, specId);
  return total;
}

/** The EP stat an enchant or gem stat counts as for a role. */
function countedKey(key: string, role: RoleKey): string {
  const caster = role === "healer" || role === "ranged_dps";
  if (key === "healingPower" && role === "healer") return "spellPower";
  if (key === "meleeCrit" && !caster) return "critRating";
  if (key === "spellCrit" && caster) return "critRating";
  return key;
}

/**
 * An enchant's or gem's value for a specialisation: the sum of its positive stats
 * that the specialisation's EP counts. Healing counts as spell power only for
 * healers, and the melee or spell half of crit only for the role that uses it.
 */
export function specStatValue(stats: EnchantStats, specId: string | null | undefined): number {
  const spec = specDefinition(specId);
  if (!spec) return 0;
  const counted = new Set<string>(spec.stats);
  let value = 0;
  for (const [key, amount] of Object.entries(stats)) {
    if (typeof amount === "number" && amount > 0 && counted.has(countedKey(key, spec.role))) value += amount;
  }
  return value;
}
