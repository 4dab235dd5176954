// How stats read in the views: the action list's words, the pickers' short
// names, the Item Browser's three-stat summary and the detail panel's lines.
import type { EnchantStats, ItemRecord, ItemStatKey } from "./types";

const ACTION_NAMES: Readonly<Record<string, string>> = {
  strength: "str",
  agility: "agi",
  stamina: "sta",
  intellect: "int",
  spirit: "spi",
  spellPower: "spell power",
  healingPower: "healing",
  attackPower: "AP",
  critRating: "crit",
  hitRating: "hit",
  hasteRating: "haste",
  mp5: "mp5",
  defense: "def",
  dodge: "dodge",
  parry: "parry",
  block: "block",
  blockValue: "block value",
  armorPen: "armor pen",
  expertise: "expertise",
  resilience: "resilience",
  armor: "armor",
};

const SHORT_NAMES: Readonly<Record<string, string>> = {
  strength: "Str",
  agility: "Agi",
  stamina: "Sta",
  intellect: "Int",
  spirit: "Spi",
  attackPower: "AP",
  spellPower: "SP",
  healingPower: "Heal",
  critRating: "Crit",
  meleeCrit: "Crit",
  hitRating: "Hit",
  hasteRating: "Haste",
  mp5: "MP5",
  defense: "Def",
  dodge: "Dodge",
  parry: "Parry",
  block: "Block",
  blockValue: "BV",
  armorPen: "ArP",
  expertise: "Exp",
  resilience: "Res",
  spellCrit: "S.Crit",
  spellHit: "S.Hit",
  armor: "Armor",
};

function positiveEntries(stats: EnchantStats): [string, number][] {
  return Object.entries(stats).filter((entry): entry is [string, number] => typeof entry[1] === "number" && entry[1] > 0);
}

/** An enchant's or gem's positive stats for the action list: "+22 spell power, +14 hit". */
export function actionStatText(stats: EnchantStats): string {
  return positiveEntries(stats)
    .map(([key, value]) => `+${value} ${ACTION_NAMES[key] ?? key}`)
    .join(", ");
}

/** An enchant's or gem's positive stats for the pickers: "+22 SP, +14 Hit". */
export function pickerStatText(stats: EnchantStats): string {
  return positiveEntries(stats)
    .map(([key, value]) => `+${value} ${SHORT_NAMES[key] ?? key}`)
    .join(", ");
}

const SUMMARY_ORDER: readonly ItemStatKey[] = [
  "strength",
  "agility",
  "stamina",
  "intellect",
  "spirit",
  "spellPower",
  "healingPower",
  "attackPower",
  "critRating",
  "hitRating",
  "mp5",
  "defense",
  "dodge",
];

/** The Item Browser's line: the first three stats of a fixed order, "+20 Str, +33 Sta, +12 Crit". */
export function browserStatSummary(item: ItemRecord): string {
  const parts: string[] = [];
  for (const key of SUMMARY_ORDER) {
    const value = item[key];
    if (value) parts.push(`+${value} ${SHORT_NAMES[key]}`);
    if (parts.length === 3) break;
  }
  return parts.join(", ");
}

const DETAIL_LINES: readonly [ItemStatKey, string][] = [
  ["armor", "Armor"],
  ["strength", "Strength"],
  ["agility", "Agility"],
  ["stamina", "Stamina"],
  ["intellect", "Intellect"],
  ["spirit", "Spirit"],
  ["attackPower", "Attack Power"],
  ["spellPower", "Spell Power"],
  ["healingPower", "Healing Power"],
  ["mp5", "MP5"],
  ["critRating", "Crit Rating"],
  ["spellCrit", "Spell Crit"],
  ["hitRating", "Hit Rating"],
  ["spellHit", "Spell Hit"],
  ["hasteRating", "Haste Rating"],
  ["defense", "Defense Rating"],
  ["dodge", "Dodge Rating"],
  ["parry", "Parry Rating"],
  ["block", "Block Rating"],
  ["blockValue", "Block Value"],
  ["expertise", "Expertise Rating"],
  ["resilience", "Resilience"],
  ["armorPen", "Armor Pen"],
];

/** The item detail panel's "Stats": the non-zero ones, each "+" and the value. */
export function itemDetailStats(item: ItemRecord): { key: ItemStatKey; label: string; text: string }[] {
  return DETAIL_LINES.filter(([key]) => !!item[key]).map(([key, label]) => ({ key, label, text: `+${item[key]}` }));
}
