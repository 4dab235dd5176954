// The item picker's comparison: what putting a hovered item into a slot changes.
import { epScore } from "./ep";
import { calculateStats } from "./statModel";
import type { EquippedItems, GearSlot, ItemRecord, PlannerItem, SheetField } from "./types";

/** The fields the comparison lists, in order; health and mana are left out. */
export const COMPARED_FIELDS: readonly SheetField[] = [
  "strength",
  "agility",
  "stamina",
  "intellect",
  "spirit",
  "armor",
  "attackPower",
  "meleeCrit",
  "meleeHit",
  "meleeHaste",
  "armorPen",
  "expertise",
  "spellPower",
  "healingPower",
  "spellCrit",
  "spellHit",
  "spellHaste",
  "mp5",
  "defenseRating",
  "dodge",
  "parry",
  "block",
  "blockValue",
  "resilience",
];

export interface StatChange {
  field: SheetField;
  change: number;
  /** Sign and rounded number: "+12", "-3". */
  text: string;
}

export interface ItemComparison {
  /** "vs. " and the equipped item's name, or "vs. Empty slot". */
  header: string;
  changes: StatChange[];
  epChange: number;
  /** Signed, no decimals: "+120", "-35", "+0". */
  epChangeText: string;
}

const signed = (value: number): string => {
  const rounded = Math.round(value);
  return rounded < 0 ? String(rounded) : `+${rounded}`;
};

export function compareItem(
  className: string,
  race: string | null | undefined,
  specId: string | null | undefined,
  items: EquippedItems,
  slot: GearSlot,
  hovered: PlannerItem,
  hoveredRecord?: ItemRecord,
): ItemComparison {
  const equipped = items[slot];
  const before = calculateStats(className, items, race);
  const after = calculateStats(className, { ...items, [slot]: hovered }, race);
  const changes: StatChange[] = [];
  for (const field of COMPARED_FIELDS) {
    const change = after[field] - before[field];
    if (Math.round(change) !== 0) changes.push({ field, change, text: signed(change) });
  }
  const epChange = epScore(hoveredRecord ?? hovered, specId) - (equipped ? epScore(equipped, specId) : 0);
  return { header: `vs. ${equipped ? equipped.name : "Empty slot"}`, changes, epChange, epChangeText: signed(epChange) };
}
