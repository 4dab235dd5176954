import { createContext, useContext, useMemo } from "react";
import { slotUpgradeInfo, useGearPlannerStore, type BisData, type GearSlot, type ItemDatabase, type SlotUpgradeInfo } from "@/features/gear";

/** What every slot of the Gear Advisor needs to know and do. */
export interface PlannerView {
  db: ItemDatabase;
  bis: BisData;
  className: string;
  race: string | null;
  specId: string | null;
  phase: string;
  openEnchantPicker: (slot: GearSlot) => void;
  openGemPicker: (slot: GearSlot, socket: number) => void;
}

export const PlannerContext = createContext<PlannerView | null>(null);

export function usePlannerView(): PlannerView {
  const view = useContext(PlannerContext);
  if (!view) throw new Error("usePlannerView outside the Gear Advisor");
  return view;
}

/** A slot's place on the best-in-slot list of the planner's specialisation and phase. */
export function useSlotInfo(slot: GearSlot): SlotUpgradeInfo {
  const { bis, phase, specId } = usePlannerView();
  const item = useGearPlannerStore((s) => s.equippedItems[slot]);
  return useMemo(() => slotUpgradeInfo(bis, slot, phase, specId, item ? { [slot]: item } : {}), [bis, slot, phase, specId, item]);
}
