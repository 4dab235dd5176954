import { useCallback, useEffect, useMemo } from "react";
import type { Character } from "@/bridge";
import {
  characterGear,
  plannerCharacters,
  specForCharacter,
  titleCaseClass,
  useGearPlannerStore,
  type ItemDatabase,
} from "@/features/gear";
import { useAccount } from "@/state/useAccount";

// The character whose worn gear has been brought into the plan during this
// page's life: an emptied plan ("Clear All") is not filled again behind the
// player's back, yet a fresh page starts from what the character wears.
let importedCharacter: string | null = null;

/** Forgets the import above (tests start every case from a fresh page). */
export function resetPlannerImport(): void {
  importedCharacter = null;
}

/** Replaces the plan with the character's worn gear; `keepPlanned` lets items already planned win over worn ones. */
function importGear(key: string, character: Character, db: ItemDatabase, race: string | null, keepPlanned = false): void {
  importedCharacter = key;
  const gear = characterGear(character, db, race);
  const planned = keepPlanned ? useGearPlannerStore.getState().equippedItems : {};
  useGearPlannerStore.getState().loadCharacterGear({ ...gear.items, ...planned }, gear.baseline);
}

export interface PlannerCharacter {
  /** Level 60 and up, highest level first, then by name. */
  characters: { key: string; character: Character }[];
  selectedKey: string | null;
  character: Character | null;
  /** Title-case class of the selected character ("" without one). */
  className: string;
  /** Selects a character: race, specialisation and its worn gear come with it. */
  choose: (key: string) => void;
}

/**
 * The character the Gear Advisor and the Game Plan plan for. Once the item
 * database is there, the first character is chosen when none is (or the stored
 * one is gone), and the character's worn gear fills the plan once per page.
 */
export function usePlannerCharacter(db: ItemDatabase | null): PlannerCharacter {
  const account = useAccount();
  const characters = useMemo(() => plannerCharacters(account), [account]);
  const selectedKey = useGearPlannerStore((s) => s.selectedCharacter);
  const entry = characters.find((c) => c.key === selectedKey) ?? null;

  const choose = useCallback(
    (key: string) => {
      const chosen = characters.find((c) => c.key === key);
      if (!chosen) return;
      const { character } = chosen;
      useGearPlannerStore.getState().selectCharacter(key, character.race || null, specForCharacter(character) ?? null);
      if (db) importGear(key, character, db, character.race || null);
    },
    [characters, db],
  );

  useEffect(() => {
    if (!db || entry || characters.length === 0) return;
    choose(characters[0]!.key);
  }, [db, entry, characters, choose]);

  // The first time on this page: worn gear, under anything already planned (from the item detail panel).
  useEffect(() => {
    if (!db || !entry || importedCharacter === entry.key) return;
    importGear(entry.key, entry.character, db, useGearPlannerStore.getState().selectedRace, true);
  }, [db, entry]);

  return {
    characters,
    selectedKey: entry?.key ?? null,
    character: entry?.character ?? null,
    className: entry ? titleCaseClass(entry.character.class) : "",
    choose,
  };
}
