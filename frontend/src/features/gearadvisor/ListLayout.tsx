import { memo, useState } from "react";
import { ChevronDown, ChevronRight, Search } from "lucide-react";
import { epScore, findItem, GEAR_SLOTS, slotLabel, toPlannerItem, useGearPlannerStore, type GearSlot, type PlannerItem } from "@/features/gear";
import { ItemIcon } from "@/components/ItemIcon";
import { qualityClass } from "@/lib/itemQuality";
import { BisMarker, RankBadge } from "./BisMarker";
import { unequipOnContextMenu } from "./PaperdollLayout";
import { usePlannerView, useSlotInfo } from "./plannerContext";
import { EnchantButton, GemButtons, UnequipButton } from "./SlotExtras";

const SHOWN_ENTRIES = 5;

/** One row per gear slot; a row unfolds to the slot's best-in-slot list. */
export function ListLayout() {
  return (
    <ul aria-label="Gear slots" className="flex flex-col divide-y divide-edge overflow-hidden rounded-xl border border-edge bg-panel">
      {GEAR_SLOTS.map((slot) => (
        <SlotRow key={slot} slot={slot} />
      ))}
    </ul>
  );
}

const SlotRow = memo(function SlotRow({ slot }: { slot: GearSlot }) {
  const view = usePlannerView();
  const item = useGearPlannerStore((s) => s.equippedItems[slot]);
  const openItemSelector = useGearPlannerStore((s) => s.openItemSelector);
  const info = useSlotInfo(slot);
  const [expanded, setExpanded] = useState(false);
  const label = slotLabel(slot);
  const panelId = `bis-${slot}`;

  return (
    <li onContextMenu={unequipOnContextMenu(slot, !!item)}>
      <div className="group flex min-h-12 items-center gap-2 px-2 py-1.5">
        <button
          type="button"
          aria-expanded={expanded}
          aria-controls={panelId}
          aria-label={`${expanded ? "Hide" : "Show"} best-in-slot items for ${label}`}
          onClick={() => setExpanded(!expanded)}
          className="flex h-6 w-6 shrink-0 items-center justify-center rounded text-ink-faint hover:bg-panel-raised hover:text-ink focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-accent"
        >
          {expanded ? <ChevronDown aria-hidden className="h-4 w-4" /> : <ChevronRight aria-hidden className="h-4 w-4" />}
        </button>
        <span className="w-20 shrink-0 text-xs uppercase tracking-wider text-ink-faint">{label}</span>
        <div className="@container flex min-w-0 flex-1 flex-col">
          <button
            type="button"
            onClick={() => openItemSelector(slot)}
            title={item ? `${label}: ${item.name}` : `Click to select ${label}`}
            className="flex min-w-0 items-center gap-2 rounded text-left focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-accent"
          >
            {item ? (
              <>
                <ItemIcon icon={item.icon} itemId={item.id} size="small" />
                <span className={`min-w-0 truncate text-sm font-medium ${qualityClass(item.quality)}`}>{item.name}</span>
                <span className="shrink-0 text-xs tabular-nums text-ink-faint">{`iLvl ${item.itemLevel}`}</span>
              </>
            ) : (
              <>
                <span aria-hidden className="h-[18px] w-[18px] shrink-0 rounded border border-dashed border-edge" />
                <span className="text-sm text-ink-muted">Empty</span>
                <span className="truncate text-xs text-ink-faint">Click to browse</span>
              </>
            )}
          </button>
          {item ? (
            <span className="flex min-w-0 items-center gap-1 pl-5">
              <EnchantButton slot={slot} item={item} />
              <GemButtons slot={slot} item={item} />
            </span>
          ) : null}
        </div>
        {item ? <span className="w-16 shrink-0 text-right text-xs tabular-nums text-accent">{`${epScore(item, view.specId)} EP`}</span> : null}
        <BisMarker slotLabel={label} info={info} equippedId={item?.id} db={view.db} />
        {item ? <UnequipButton slot={slot} className="opacity-40 group-hover:opacity-100 focus-visible:opacity-100" /> : <span className="w-6 shrink-0" />}
      </div>
      {expanded ? <BisEntries id={panelId} slot={slot} equipped={item} /> : null}
    </li>
  );
});

function BisEntries({ id, slot, equipped }: { id: string; slot: GearSlot; equipped: PlannerItem | undefined }) {
  const { db, specId } = usePlannerView();
  const info = useSlotInfo(slot);
  const openItemSelector = useGearPlannerStore((s) => s.openItemSelector);
  const equippedEp = equipped ? epScore(equipped, specId) : 0;

  return (
    <div id={id} className="border-t border-edge bg-page/60 px-3 py-2">
      {info.bisItems.length === 0 ? (
        <p className="py-1 text-sm text-ink-muted">No BiS data for this slot</p>
      ) : (
        <ul className="flex flex-col">
          {info.bisItems.slice(0, SHOWN_ENTRIES).map((entry, index) => {
            const record = findItem(db, entry.id);
            const ep = record ? epScore(record, specId) : 0;
            const gain = ep - equippedEp;
            const isEquipped = entry.id === equipped?.id;
            return (
              <li key={`${entry.id}-${index}`}>
                <button
                  type="button"
                  disabled={!record}
                  onClick={() => record && useGearPlannerStore.getState().equipItem(slot, toPlannerItem(record))}
                  title={record ? `Equip ${entry.name}` : "Not in the local item database"}
                  className="flex w-full items-center gap-2 rounded px-1 py-1 text-left hover:bg-panel-raised focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-accent disabled:cursor-default disabled:opacity-70 disabled:hover:bg-transparent"
                >
                  <RankBadge rank={entry.rank} />
                  <ItemIcon icon={record?.icon} itemId={entry.id} size="small" />
                  <span className="min-w-0 flex-1">
                    <span className={`block truncate text-sm ${qualityClass(record?.quality ?? 4)}`}>
                      {entry.name}
                      {isEquipped ? <span className="text-ink-faint"> (equipped)</span> : null}
                    </span>
                    <span className="block truncate text-[11px] text-ink-faint">{entry.source}</span>
                  </span>
                  {record ? (
                    <>
                      <span className="w-14 shrink-0 text-right text-xs tabular-nums text-ink-muted">{`${ep} EP`}</span>
                      <span
                        className={`w-14 shrink-0 text-right text-xs tabular-nums ${gain > 0 ? "text-good" : gain < 0 ? "text-bad" : "text-ink-faint"}`}
                      >
                        {gain > 0 ? `+${gain}` : String(gain)}
                      </span>
                    </>
                  ) : null}
                </button>
              </li>
            );
          })}
        </ul>
      )}
      <button
        type="button"
        onClick={() => openItemSelector(slot)}
        className="mt-1 flex items-center gap-1.5 rounded px-1 py-1 text-sm text-accent hover:underline focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-accent"
      >
        <Search aria-hidden className="h-3.5 w-3.5" />
        Browse all items...
      </button>
    </div>
  );
}
