import { memo, type MouseEvent, type ReactNode } from "react";
import { slotLabel, useGearPlannerStore, type GearSlot } from "@/features/gear";
import { ItemIcon } from "@/components/ItemIcon";
import { qualityClass } from "@/lib/itemQuality";
import { BisMarker } from "./BisMarker";
import { usePlannerView, useSlotInfo } from "./plannerContext";
import { EnchantButton, GemButtons, UnequipButton } from "./SlotExtras";

const LEFT: readonly GearSlot[] = ["HEAD", "NECK", "SHOULDERS", "BACK", "CHEST", "WRISTS"];
const RIGHT: readonly GearSlot[] = ["HANDS", "WAIST", "LEGS", "FEET", "FINGER1", "FINGER2", "TRINKET1", "TRINKET2"];
const BOTTOM: readonly GearSlot[] = ["MAINHAND", "OFFHAND", "RANGED"];

/** The slots around the character as the game's sheet lays them out; `portrait` fills the gap under the left column. */
export function PaperdollLayout({ portrait }: { portrait: ReactNode }) {
  return (
    <div className="flex flex-col gap-1.5">
      <div className="grid grid-cols-2 gap-1.5">
        <div className="flex min-w-0 flex-col gap-1.5">
          {LEFT.map((slot) => (
            <SlotTile key={slot} slot={slot} />
          ))}
          <div className="flex-1">{portrait}</div>
        </div>
        <div className="flex min-w-0 flex-col gap-1.5">
          {RIGHT.map((slot) => (
            <SlotTile key={slot} slot={slot} />
          ))}
        </div>
      </div>
      <div className="grid grid-cols-3 gap-1.5">
        {BOTTOM.map((slot) => (
          <SlotTile key={slot} slot={slot} />
        ))}
      </div>
    </div>
  );
}

/** Right-click empties a slot (the slot's own button does the same from the keyboard). */
export function unequipOnContextMenu(slot: GearSlot, filled: boolean) {
  return (e: MouseEvent) => {
    if (!filled) return;
    e.preventDefault();
    useGearPlannerStore.getState().unequipItem(slot);
  };
}

const SlotTile = memo(function SlotTile({ slot }: { slot: GearSlot }) {
  const view = usePlannerView();
  const item = useGearPlannerStore((s) => s.equippedItems[slot]);
  const openItemSelector = useGearPlannerStore((s) => s.openItemSelector);
  const label = slotLabel(slot);
  const info = useSlotInfo(slot);

  if (!item) {
    return (
      <div className="flex h-[54px] items-center gap-2 rounded-lg border border-dashed border-edge bg-panel/60 px-2">
        <button
          type="button"
          onClick={() => openItemSelector(slot)}
          title={`Click to select ${label}`}
          className="flex min-w-0 flex-1 items-center gap-2 rounded text-left focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-accent"
        >
          <span aria-hidden className="h-9 w-9 shrink-0 rounded border border-dashed border-edge bg-page" />
          <span className="min-w-0">
            <span className="block text-[11px] uppercase tracking-wider text-ink-faint">{label}</span>
            <span className="block truncate text-sm text-ink-muted">Click to select</span>
          </span>
        </button>
        <BisMarker slotLabel={label} info={info} equippedId={undefined} db={view.db} />
      </div>
    );
  }

  return (
    <div
      onContextMenu={unequipOnContextMenu(slot, true)}
      className="group flex h-[54px] items-center gap-2 rounded-lg border border-edge bg-panel px-2 transition-colors hover:border-accent/50"
    >
      <button
        type="button"
        onClick={() => openItemSelector(slot)}
        title={`${label}: ${item.name}`}
        className="shrink-0 rounded focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-accent"
        aria-label={`${label}: ${item.name}. Change item`}
      >
        <ItemIcon icon={item.icon} itemId={item.id} />
      </button>
      <div className="@container flex min-w-0 flex-1 flex-col">
        <button
          type="button"
          tabIndex={-1}
          onClick={() => openItemSelector(slot)}
          className={`truncate text-left text-sm font-medium ${qualityClass(item.quality)}`}
        >
          {item.name}
        </button>
        <div className="flex min-w-0 items-center gap-1">
          <EnchantButton slot={slot} item={item} />
          <GemButtons slot={slot} item={item} />
        </div>
      </div>
      <div className="flex shrink-0 flex-col items-center">
        <BisMarker slotLabel={label} info={info} equippedId={item.id} db={view.db} />
        <UnequipButton slot={slot} className="opacity-40 group-hover:opacity-100 focus-visible:opacity-100" />
      </div>
    </div>
  );
});
