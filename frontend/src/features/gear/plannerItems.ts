// Planner items: from item database records, from a character's equipment, and
// from the item links the addon records.
import type { EquipmentSlot } from "@/bridge";
import { findItem, type ItemDatabase } from "./itemDatabase";
import { gearSlotOfNumber } from "./slots";
import type { EquippedItems, ItemRecord, ItemStatKey, ItemStats, PlannerItem } from "./types";

export const PLANNER_STAT_KEYS: readonly ItemStatKey[] = [
  "strength",
  "agility",
  "stamina",
  "intellect",
  "spirit",
  "armor",
  "attackPower",
  "spellPower",
  "healingPower",
  "mp5",
  "critRating",
  "spellCrit",
  "hitRating",
  "spellHit",
  "hasteRating",
  "defense",
  "dodge",
  "parry",
  "block",
  "blockValue",
  "expertise",
  "resilience",
  "armorPen",
];

export const UNKNOWN_ICON = "inv_misc_questionmark";

/** A database record as a planner item: its positive stats, no effect flags. */
export function toPlannerItem(record: ItemRecord): PlannerItem {
  const stats: ItemStats = {};
  for (const key of PLANNER_STAT_KEYS) {
    const value = record[key];
    if (typeof value === "number" && value > 0) stats[key] = value;
  }
  return {
    id: record.id,
    name: record.name,
    icon: record.icon,
    quality: record.quality,
    itemLevel: record.itemLevel,
    slot: record.slot,
    stats,
  };
}

/**
 * A character's equipment as planner items. Enchants and gems are not carried
 * over; an item the database lacks keeps its id and name with a question mark.
 */
export function importEquipment(equipment: Record<string, EquipmentSlot> | null | undefined, db: ItemDatabase): EquippedItems {
  const items: EquippedItems = {};
  for (const [slotNumber, entry] of Object.entries(equipment ?? {})) {
    const slot = gearSlotOfNumber(slotNumber);
    if (!slot || !entry || !entry.id) continue;
    const record = findItem(db, entry.id);
    if (record) {
      items[slot] = toPlannerItem(record);
      continue;
    }
    console.info(`[Gear] Item ${entry.id} (${entry.name}) is not in the local database`);
    items[slot] = { id: entry.id, name: entry.name ?? "", icon: UNKNOWN_ICON, quality: 3, itemLevel: 0, slot, stats: {} };
  }
  return items;
}

export interface ItemLink {
  itemId: number;
  enchantId: number;
  gems: [number, number, number];
}

// The game writes zeros as empty fields in newer clients ("item:28830::::::::70").
const LINK_PATTERN = /Hitem:(\d+):(-?\d*):(-?\d*):(-?\d*):(-?\d*)/;

/** The item, enchant and gem numbers of an item link, or undefined when it has none. */
export function parseItemLink(link: string | null | undefined): ItemLink | undefined {
  const match = link ? LINK_PATTERN.exec(link) : null;
  if (!match) return undefined;
  const at = (i: number) => Number(match[i] || 0);
  const itemId = at(1);
  if (!itemId) return undefined;
  return { itemId, enchantId: at(2), gems: [at(3), at(4), at(5)] };
}

/** The gem list of a link: set only when a gem is in, and as long as the last filled socket. */
export function gemsFromLink([first, second, third]: [number, number, number]): (number | null)[] | undefined {
  if (first <= 0 && second <= 0 && third <= 0) return undefined;
  const slot = (id: number) => (id > 0 ? id : null);
  const gems = [slot(first)];
  if (second > 0 || third > 0) gems.push(slot(second));
  if (third > 0) gems.push(slot(third));
  return gems;
}

/**
 * A character's equipment read from its item links: id, name, enchant and gems,
 * no stats (the item database scores them).
 */
export function equipmentFromLinks(equipment: Record<string, EquipmentSlot> | null | undefined): EquippedItems {
  const items: EquippedItems = {};
  for (const [slotNumber, entry] of Object.entries(equipment ?? {})) {
    const slot = gearSlotOfNumber(slotNumber);
    const link = slot && entry ? parseItemLink(entry.link) : undefined;
    if (!slot || !link) continue;
    const item: PlannerItem = { id: link.itemId, name: entry!.name ?? "", icon: UNKNOWN_ICON, quality: 0, itemLevel: 0, slot, stats: {} };
    if (link.enchantId > 0) item.enchantId = link.enchantId;
    const gems = gemsFromLink(link.gems);
    if (gems) item.gemIds = gems;
    items[slot] = item;
  }
  return items;
}
