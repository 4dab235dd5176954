import { Plus, Sparkles, X } from "lucide-react";
import { canTakeEnchant, findEnchant, findGem, findItem, slotLabel, useGearPlannerStore, type GearSlot, type PlannerItem } from "@/features/gear";
import { ItemIcon } from "@/components/ItemIcon";
import { usePlannerView } from "./plannerContext";

const MAX_SOCKETS = 3;

/** The item's enchant, or "No enchant"; a click opens the enchant picker. */
export function EnchantButton({ slot, item }: { slot: GearSlot; item: PlannerItem }) {
  const { db, openEnchantPicker } = usePlannerView();
  if (!canTakeEnchant(slot, findItem(db, item.id))) return null;
  const enchant = findEnchant(item.enchantId);
  return (
    <button
      type="button"
      onClick={() => openEnchantPicker(slot)}
      title={enchant ? enchant.name : "Click to add enchant"}
      aria-label={enchant ? `${slotLabel(slot)} enchant: ${enchant.name}` : `Add enchant to ${slotLabel(slot)}`}
      className={`flex min-w-0 items-center gap-1 truncate rounded px-1 text-[11px] hover:bg-panel-raised focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-accent ${
        enchant ? "text-good" : "text-ink-faint italic"
      }`}
    >
      <Sparkles aria-hidden className="h-3 w-3 shrink-0" />
      {/* Narrow slots (the weapon row) keep the icon; its tooltip names the enchant. */}
      <span className="hidden truncate @min-[9rem]:inline">{enchant ? enchant.name : "No enchant"}</span>
    </button>
  );
}

/** Up to three sockets; an item without gems offers "+gem" for the first. */
export function GemButtons({ slot, item }: { slot: GearSlot; item: PlannerItem }) {
  const { openGemPicker } = usePlannerView();
  const gems = item.gemIds?.slice(0, MAX_SOCKETS) ?? [];
  if (gems.length === 0) {
    return (
      <button
        type="button"
        onClick={() => openGemPicker(slot, 0)}
        aria-label={`Add gem to ${slotLabel(slot)}`}
        className="flex shrink-0 items-center rounded px-1 text-[11px] text-ink-faint hover:bg-panel-raised hover:text-ink focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-accent"
      >
        <Plus aria-hidden className="h-3 w-3" />
        gem
      </button>
    );
  }
  return (
    <span className="flex shrink-0 items-center gap-0.5">
      {gems.map((gemId, socket) => {
        const gem = findGem(gemId);
        const label = gem ? `${slotLabel(slot)} socket ${socket + 1}: ${gem.name}` : `Add gem to ${slotLabel(slot)} socket ${socket + 1}`;
        return (
          <button
            key={socket}
            type="button"
            onClick={() => openGemPicker(slot, socket)}
            aria-label={label}
            title={gem ? gem.name : "Empty socket"}
            className="flex h-[18px] w-[18px] items-center justify-center rounded-sm focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-accent"
          >
            {gem ? (
              <ItemIcon itemId={gem.id} icon={gem.icon} size="small" />
            ) : (
              <span aria-hidden className="h-3.5 w-3.5 rounded-full border border-dashed border-ink-faint" />
            )}
          </button>
        );
      })}
    </span>
  );
}

/** The keyboard's way to what a right-click does. */
export function UnequipButton({ slot, className = "" }: { slot: GearSlot; className?: string }) {
  return (
    <button
      type="button"
      aria-label={`Unequip ${slotLabel(slot)}`}
      title={`Unequip ${slotLabel(slot)}`}
      onClick={() => useGearPlannerStore.getState().unequipItem(slot)}
      className={`flex h-6 w-6 shrink-0 items-center justify-center rounded text-ink-faint hover:bg-panel-raised hover:text-bad focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-accent ${className}`}
    >
      <X aria-hidden className="h-3.5 w-3.5" />
    </button>
  );
}
