// The characters the planners offer, their specialisation, and their worn gear
// as the planner's starting point.
import type { AccountData, Character } from "@/bridge";
import { classDefinition, titleCaseClass } from "./classes";
import type { ItemDatabase } from "./itemDatabase";
import { importEquipment } from "./plannerItems";
import { specOfTree } from "./specs";
import { calculateStats, fromInGameStats } from "./statModel";
import type { EquippedItems, StatSheet } from "./types";

const MIN_PLANNER_LEVEL = 60;

/** Characters the planners offer: level 60 and up, highest level first, then by name. */
export function plannerCharacters(account: AccountData | null | undefined): { key: string; character: Character }[] {
  return Object.entries(account?.characters ?? {})
    .filter(([, character]) => !!character && character.level >= MIN_PLANNER_LEVEL)
    .map(([key, character]) => ({ key, character }))
    .sort((a, b) => b.character.level - a.character.level || a.character.name.localeCompare(b.character.name));
}

/** The specialisation of a character's main talent tree, or its class's default. */
export function specForCharacter(character: Character): string | undefined {
  const className = titleCaseClass(character.class);
  return specOfTree(className, character.spec?.primaryTreeName) ?? classDefinition(className)?.defaultSpec;
}

export interface CharacterGear {
  items: EquippedItems;
  /** Set when the addon recorded the character's sheet: it and the calculated sheet of the same gear. */
  baseline: { inGame: StatSheet; calculated: StatSheet } | null;
}

/** A character's worn gear as planner items, with the baseline for the stat panel. */
export function characterGear(character: Character, db: ItemDatabase, race: string | null = character.race): CharacterGear {
  const items = importEquipment(character.equipment, db);
  const baseline = character.combatStats
    ? { inGame: fromInGameStats(character.combatStats), calculated: calculateStats(character.class, items, race) }
    : null;
  return { items, baseline };
}
