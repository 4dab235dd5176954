// Combat ratings per 1 % at level 70 and their display as percentages.
import type { StatSheet } from "./types";

export const RATING_PER_PERCENT = {
  meleeCrit: 22.08,
  spellCrit: 22.08,
  meleeHit: 15.77,
  spellHit: 12.62,
  meleeHaste: 15.77,
  spellHaste: 15.77,
  dodge: 18.92,
  parry: 23.65,
  block: 7.88,
} as const;

export type RatingLine = keyof typeof RATING_PER_PERCENT;

export const HEALTH_PER_STAMINA = 10;
export const MANA_PER_INTELLECT = 15;

/** Rating ÷ rating per 1 %, rounded to two decimals. */
export function ratingToPercent(rating: number, ratingPerPercent: number): number {
  if (!ratingPerPercent) return 0;
  return Math.round((rating / ratingPerPercent) * 100) / 100;
}

/**
 * The percentage a stat line shows. With an in-game baseline the crit lines
 * take the game's own percentage when it is known (it includes talents and
 * base crit the ratings cannot express).
 */
export function linePercent(sheet: StatSheet, line: RatingLine, hasBaseline: boolean): number {
  if (hasBaseline && line === "meleeCrit" && sheet.meleeCritPercent) return sheet.meleeCritPercent;
  if (hasBaseline && line === "spellCrit" && sheet.spellCritPercent) return sheet.spellCritPercent;
  return ratingToPercent(sheet[line], RATING_PER_PERCENT[line]);
}
