// The Gear Advisor's stat panel: its sections and lines, the sheet it shows,
// and which values moved with the last change.
import {
  applyBaseline,
  calculateStats,
  linePercent,
  SHEET_FIELDS,
  type EquippedItems,
  type RatingLine,
  type SheetField,
  type StatSheet,
} from "@/features/gear";
import { formatNumber } from "@/lib/format";

export interface StatLine {
  label: string;
  field: SheetField;
  /** Set for ratings that can show as a percentage. */
  rating?: RatingLine;
}

export interface StatSection {
  title: string;
  lines: readonly StatLine[];
}

export const STAT_SECTIONS: readonly StatSection[] = [
  {
    title: "Base Stats",
    lines: [
      { label: "Strength", field: "strength" },
      { label: "Agility", field: "agility" },
      { label: "Stamina", field: "stamina" },
      { label: "Intellect", field: "intellect" },
      { label: "Spirit", field: "spirit" },
      { label: "Armor", field: "armor" },
    ],
  },
  {
    title: "Health & Mana",
    lines: [
      { label: "Health", field: "health" },
      { label: "Mana", field: "mana" },
    ],
  },
  {
    title: "Melee",
    lines: [
      { label: "Power", field: "attackPower" },
      { label: "Hit", field: "meleeHit", rating: "meleeHit" },
      { label: "Crit", field: "meleeCrit", rating: "meleeCrit" },
      { label: "Haste", field: "meleeHaste", rating: "meleeHaste" },
      { label: "Expertise", field: "expertise" },
      { label: "Armor Pen", field: "armorPen" },
    ],
  },
  {
    title: "Spell",
    lines: [
      { label: "Bonus Dmg", field: "spellPower" },
      { label: "Bonus Heal", field: "healingPower" },
      { label: "Hit", field: "spellHit", rating: "spellHit" },
      { label: "Crit", field: "spellCrit", rating: "spellCrit" },
      { label: "Haste", field: "spellHaste", rating: "spellHaste" },
      { label: "MP5", field: "mp5" },
    ],
  },
  {
    title: "Defenses",
    lines: [
      { label: "Armor", field: "armor" },
      { label: "Defense", field: "defenseRating" },
      { label: "Dodge", field: "dodge", rating: "dodge" },
      { label: "Parry", field: "parry", rating: "parry" },
      { label: "Block", field: "block", rating: "block" },
      { label: "Block Value", field: "blockValue" },
      { label: "Resilience", field: "resilience" },
    ],
  },
];

export interface Baseline {
  inGame: StatSheet | null;
  calculated: StatSheet | null;
}

/** The planned gear's sheet, laid over the in-game sheet when the character has one. */
export function plannerSheet(className: string, items: EquippedItems, race: string | null | undefined, baseline: Baseline): StatSheet {
  const calculated = calculateStats(className, items, race);
  if (!baseline.inGame || !baseline.calculated) return calculated;
  return applyBaseline(calculated, baseline.inGame, baseline.calculated);
}

export type StatMark = "up" | "down";

/** The fields whose shown value rose or fell between two sheets. */
export function statMarks(previous: Partial<StatSheet>, current: StatSheet): Partial<Record<SheetField, StatMark>> {
  const marks: Partial<Record<SheetField, StatMark>> = {};
  for (const field of SHEET_FIELDS) {
    const before = previous[field];
    if (before === undefined) continue;
    if (current[field] > before) marks[field] = "up";
    else if (current[field] < before) marks[field] = "down";
  }
  return marks;
}

export type RatingMode = "rating" | "percent";

/** A line's value and its tooltip: ratings as "%" or as rating, the other form on hover. */
export function lineText(sheet: StatSheet, line: StatLine, mode: RatingMode, hasBaseline: boolean): { value: string; title?: string } {
  const rating = formatNumber(sheet[line.field]);
  if (!line.rating) return { value: rating };
  const percent = `${linePercent(sheet, line.rating, hasBaseline).toFixed(2)}%`;
  return mode === "percent" ? { value: percent, title: `${rating} rating` } : { value: rating, title: percent };
}
