// The stat sheet's fields and an all-zero sheet.
import type { SheetField, StatSheet } from "./types";

export const SHEET_FIELDS: readonly SheetField[] = [
  "health",
  "mana",
  "armor",
  "strength",
  "agility",
  "stamina",
  "intellect",
  "spirit",
  "attackPower",
  "meleeCrit",
  "meleeCritPercent",
  "meleeHit",
  "meleeHaste",
  "armorPen",
  "expertise",
  "spellPower",
  "healingPower",
  "spellCrit",
  "spellCritPercent",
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

const FIELD_SET: ReadonlySet<string> = new Set(SHEET_FIELDS);

export function isSheetField(key: string): key is SheetField {
  return FIELD_SET.has(key);
}

export function emptySheet(): StatSheet {
  const sheet = {} as StatSheet;
  for (const field of SHEET_FIELDS) sheet[field] = 0;
  return sheet;
}

/** A sheet field by name, 0 for names the sheet does not have. */
export function sheetValue(sheet: StatSheet, stat: string): number {
  return isSheetField(stat) ? sheet[stat] : 0;
}
