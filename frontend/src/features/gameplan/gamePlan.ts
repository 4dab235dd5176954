// The Game Plan answer for the selected character, and how a character is
// chosen and given its specialisation when none is selected yet.
import type { AccountData, Character } from "@/bridge";
import {
  calculateStats,
  classDefinition,
  equipmentFromLinks,
  fromInGameStats,
  specOfTree,
  specRole,
  titleCaseClass,
  type BisData,
  type EquippedItems,
  type ItemDatabase,
  type RaidThresholds,
  type RoleKey,
} from "@/features/gear";
import { actionItems, type ActionItem } from "./actionItems";
import { raidReadiness, type TierResult } from "./readiness";

export interface GamePlan {
  raidReadiness: TierResult[];
  actionItems: ActionItem[];
  role: RoleKey | null;
  hasCharacter: boolean;
  dataReady: boolean;
}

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

export interface GamePlanInput {
  account: AccountData | null | undefined;
  characterKey: string | null | undefined;
  specId: string | null | undefined;
  phase: string;
  race: string | null | undefined;
  plannedItems: EquippedItems;
  /** The three data files have loaded (or settled on their fallbacks). */
  dataReady: boolean;
  db: ItemDatabase;
  bis: BisData;
  thresholds: RaidThresholds;
}

export function gamePlan(input: GamePlanInput): GamePlan {
  const character = input.characterKey ? input.account?.characters[input.characterKey] : undefined;
  if (!input.dataReady || !character || !input.specId || !input.account) {
    return { raidReadiness: [], actionItems: [], role: null, hasCharacter: false, dataReady: input.dataReady };
  }
  const role = specRole(input.specId) ?? null;
  const sheet = character.combatStats
    ? fromInGameStats(character.combatStats)
    : calculateStats(character.class, input.plannedItems, input.race);
  const hasEquipment = Object.keys(character.equipment ?? {}).length > 0;
  const items = hasEquipment ? equipmentFromLinks(character.equipment) : input.plannedItems;
  return {
    raidReadiness: raidReadiness(input.thresholds, sheet, role, input.phase),
    actionItems: actionItems({
      sheet,
      items,
      specId: input.specId,
      phase: input.phase,
      role,
      ahScan: input.account.ahPrices,
      db: input.db,
      bis: input.bis,
      thresholds: input.thresholds,
      itemsFromLinks: hasEquipment,
    }),
    role,
    hasCharacter: true,
    dataReady: true,
  };
}
