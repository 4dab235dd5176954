// Racial stat modifiers at level 70, keyed by the race name without blanks.
import type { BaseStats } from "./classes";

export type RacialModifiers = Partial<Pick<BaseStats, "strength" | "agility" | "stamina" | "intellect" | "spirit">>;

export const RACIAL_MODIFIERS: Readonly<Record<string, RacialModifiers>> = {
  Human: { spirit: 3 },
  Dwarf: { stamina: 3, spirit: -3 },
  NightElf: { agility: 3, intellect: -3 },
  Gnome: { intellect: 3, strength: -3 },
  Orc: { strength: 3, agility: -3 },
  Tauren: { stamina: 3, agility: -3 },
  Draenei: {},
  Undead: {},
  Troll: {},
  BloodElf: {},
};

/** "Night Elf" → NightElf's modifiers; an unknown race has none. */
export function racialModifiers(race: string | null | undefined): RacialModifiers {
  if (!race) return {};
  return RACIAL_MODIFIERS[race.replace(/\s+/g, "")] ?? {};
}
