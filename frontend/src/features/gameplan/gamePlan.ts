// The Game Plan answer for the selected character: readiness per raid tier
// and the action list.
import type { AccountData } from "@/bridge";
import {
  calculateStats,
  equipmentFromLinks,
  fromInGameStats,
  specRole,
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
