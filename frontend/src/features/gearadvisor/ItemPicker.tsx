import { memo, useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { useVirtualizer } from "@tanstack/react-virtual";
import { Search } from "lucide-react";
import {
  compareItem,
  itemSelectorList,
  itemSlotText,
  slotLabel,
  toPlannerItem,
  UNKNOWN_ICON,
  useGearPlannerStore,
  type GearSlot,
  type PlannerItem,
  type SelectorEntry,
} from "@/features/gear";
import { Dialog } from "@/components/Dialog";
import { ItemIcon } from "@/components/ItemIcon";
import { qualityClass } from "@/lib/itemQuality";
import { Select } from "@/features/itembrowser";
import { RankBadge } from "./BisMarker";
import { usePlannerView } from "./plannerContext";

const PICKER_QUALITIES = [
  { value: 0, label: "All Qualities" },
  { value: 2, label: "Uncommon+" },
  { value: 3, label: "Rare+" },
  { value: 4, label: "Epic+" },
] as const;

const HEADER_HEIGHT = 30;
const ROW_HEIGHT = 48;

type PickerRow = { kind: "header"; label: string } | { kind: "item"; entry: SelectorEntry };

/** The picker's rows: "Best in Slot" entries, then "Other Options", each under its heading when it has any. */
function pickerRows(bis: readonly SelectorEntry[], others: readonly SelectorEntry[]): PickerRow[] {
  const rows: PickerRow[] = [];
  if (bis.length) rows.push({ kind: "header", label: "Best in Slot" }, ...bis.map((entry) => ({ kind: "item" as const, entry })));
  if (others.length) rows.push({ kind: "header", label: "Other Options" }, ...others.map((entry) => ({ kind: "item" as const, entry })));
  return rows;
}

/** The planner item a choice becomes; a listed item the database lacks keeps its id and name only. */
function plannerItemOf(entry: SelectorEntry, slot: GearSlot): PlannerItem {
  if (!entry.placeholder) return toPlannerItem(entry.item);
  return { id: entry.item.id, name: entry.item.name, icon: UNKNOWN_ICON, quality: entry.item.quality, itemLevel: 0, slot, stats: {} };
}

/** The item picker of the slot the planner store has open. */
export function ItemPicker() {
  const isOpen = useGearPlannerStore((s) => s.isItemSelectorOpen);
  const slot = useGearPlannerStore((s) => s.selectedSlot);
  const close = useGearPlannerStore((s) => s.closeItemSelector);
  if (!slot) return null;
  return (
    <Dialog open={isOpen} onClose={close} title={`Select ${slotLabel(slot)}`} widthClass="max-w-4xl">
      <PickerBody key={slot} slot={slot} onDone={close} />
    </Dialog>
  );
}

function PickerBody({ slot, onDone }: { slot: GearSlot; onDone: () => void }) {
  const view = usePlannerView();
  const [search, setSearch] = useState("");
  const [minQuality, setMinQuality] = useState(0);
  const [active, setActive] = useState(-1);
  const [hovered, setHovered] = useState<SelectorEntry | null>(null);
  const searchField = useRef<HTMLInputElement>(null);
  const scroller = useRef<HTMLDivElement>(null);

  const rows = useMemo(() => {
    const list = itemSelectorList(view.db, view.bis, {
      slot,
      specId: view.specId,
      phase: view.phase,
      className: view.className,
      searchText: search,
      minQuality,
    });
    return pickerRows(list.bis, list.others);
  }, [view.db, view.bis, view.specId, view.phase, view.className, slot, search, minQuality]);

  const virtualizer = useVirtualizer({
    count: rows.length,
    getScrollElement: () => scroller.current,
    estimateSize: (index) => (rows[index]?.kind === "header" ? HEADER_HEIGHT : ROW_HEIGHT),
    overscan: 8,
  });

  // The dialog focuses its first control after its children mount; the search field should win.
  useEffect(() => {
    const timer = window.setTimeout(() => searchField.current?.focus(), 0);
    return () => window.clearTimeout(timer);
  }, []);

  useEffect(() => {
    setActive(-1);
    if (scroller.current) scroller.current.scrollTop = 0;
  }, [rows]);

  const choose = useCallback(
    (entry: SelectorEntry) => {
      useGearPlannerStore.getState().equipItem(slot, plannerItemOf(entry, slot));
      onDone();
    },
    [slot, onDone],
  );

  const moveTo = (index: number) => {
    const row = rows[index];
    if (!row || row.kind !== "item") return;
    setActive(index);
    setHovered(row.entry);
    virtualizer.scrollToIndex(index, { align: "auto" });
  };

  /** The next item row from `from` in a direction, skipping headings. */
  const step = (from: number, direction: 1 | -1) => {
    for (let i = from + direction; i >= 0 && i < rows.length; i += direction) if (rows[i]!.kind === "item") return i;
    return from;
  };

  const onListKey = (e: KeyboardEvent) => {
    const page = Math.max(1, Math.floor((scroller.current?.clientHeight ?? ROW_HEIGHT * 8) / ROW_HEIGHT) - 1);
    let next: number;
    switch (e.key) {
      case "ArrowDown":
        next = step(active, 1);
        break;
      case "ArrowUp":
        if (active <= 1 || step(active, -1) === active) {
          e.preventDefault();
          searchField.current?.focus();
          return;
        }
        next = step(active, -1);
        break;
      case "PageDown":
        next = Math.min(rows.length - 1, active + page);
        if (rows[next]?.kind !== "item") next = step(next, 1);
        break;
      case "PageUp":
        next = Math.max(0, active - page);
        if (rows[next]?.kind !== "item") next = step(next, 1);
        break;
      case "Home":
        next = step(-1, 1);
        break;
      case "End":
        next = step(rows.length, -1);
        break;
      case "Enter": {
        const row = rows[active];
        if (row?.kind === "item") {
          e.preventDefault();
          choose(row.entry);
        }
        return;
      }
      default:
        return;
    }
    e.preventDefault();
    moveTo(next);
  };

  const onSearchKey = (e: KeyboardEvent) => {
    if (e.key !== "ArrowDown" && e.key !== "Enter") return;
    const first = step(-1, 1);
    if (rows[first]?.kind !== "item") return;
    e.preventDefault();
    scroller.current?.focus();
    moveTo(first);
  };

  const activeId = active >= 0 ? `picker-${slot}-${active}` : undefined;

  return (
    <div className="flex flex-col gap-3">
      <p className="-mt-1 text-sm text-ink-muted">BiS items shown first, then other options</p>
      <div className="flex flex-wrap items-end gap-3">
        <div className="relative min-w-52 flex-1">
          <Search aria-hidden className="pointer-events-none absolute left-2.5 top-1/2 h-4 w-4 -translate-y-1/2 text-ink-faint" />
          <input
            ref={searchField}
            type="search"
            value={search}
            onChange={(e) => setSearch(e.target.value)}
            onKeyDown={onSearchKey}
            placeholder="Search items..."
            aria-label="Search items"
            className="w-full rounded-md border border-edge bg-page py-1.5 pl-8 pr-3 text-sm text-ink placeholder:text-ink-faint focus:border-accent focus:outline-none"
          />
        </div>
        <Select label="Quality" hideLabel value={minQuality} options={PICKER_QUALITIES} onChange={(value) => setMinQuality(Number(value))} />
      </div>

      <div className="flex h-[min(56vh,520px)] min-h-0 gap-3">
        <div
          ref={scroller}
          role="listbox"
          tabIndex={0}
          aria-label={`Items for ${slotLabel(slot)}`}
          aria-activedescendant={activeId}
          onKeyDown={onListKey}
          onMouseLeave={() => setHovered(active >= 0 && rows[active]?.kind === "item" ? (rows[active] as { entry: SelectorEntry }).entry : null)}
          className="relative min-w-0 flex-1 overflow-y-auto overscroll-contain rounded-lg border border-edge bg-page focus-visible:outline-2 focus-visible:outline-offset-[-2px] focus-visible:outline-accent"
        >
          {rows.length === 0 ? (
            <p className="p-6 text-center text-sm text-ink-muted">No items found</p>
          ) : (
            <div style={{ height: virtualizer.getTotalSize(), position: "relative" }}>
              {virtualizer.getVirtualItems().map((v) => {
                const row = rows[v.index]!;
                const style = { height: v.size, transform: `translateY(${v.start}px)` };
                if (row.kind === "header") {
                  return (
                    <div
                      key={v.key}
                      role="presentation"
                      style={style}
                      className="absolute left-0 top-0 flex w-full items-end border-b border-edge bg-panel px-3 pb-1 font-display text-[11px] uppercase tracking-widest text-accent"
                    >
                      {row.label}
                    </div>
                  );
                }
                return (
                  <div key={v.key} style={style} className="absolute left-0 top-0 w-full">
                    <PickerRowView
                      id={`picker-${slot}-${v.index}`}
                      entry={row.entry}
                      active={v.index === active}
                      onHover={setHovered}
                      onChoose={choose}
                    />
                  </div>
                );
              })}
            </div>
          )}
        </div>
        <ComparisonPanel slot={slot} hovered={hovered} />
      </div>
    </div>
  );
}

interface PickerRowViewProps {
  id: string;
  entry: SelectorEntry;
  active: boolean;
  onHover: (entry: SelectorEntry) => void;
  onChoose: (entry: SelectorEntry) => void;
}

const PickerRowView = memo(function PickerRowView({ id, entry, active, onHover, onChoose }: PickerRowViewProps) {
  const { item } = entry;
  return (
    <div
      id={id}
      role="option"
      aria-selected={active}
      onMouseEnter={() => onHover(entry)}
      onClick={() => onChoose(entry)}
      className={`flex h-full cursor-pointer items-center gap-2 px-3 ${active ? "bg-accent/15" : "hover:bg-panel-raised"}`}
    >
      <ItemIcon icon={entry.placeholder ? undefined : item.icon} itemId={item.id} />
      <div className="min-w-0 flex-1">
        <div className="flex items-center gap-1.5">
          {entry.bisRank !== undefined ? <RankBadge rank={entry.bisRank} /> : null}
          <span className={`truncate text-sm font-medium ${qualityClass(item.quality)}`}>{item.name}</span>
        </div>
        <div className="truncate text-[11px] text-ink-faint">
          {entry.bisSource ?? itemSlotText(item)}
          {item.itemLevel ? ` · iLvl ${item.itemLevel}` : ""}
        </div>
      </div>
      <span className="shrink-0 text-xs tabular-nums text-accent">{entry.placeholder ? "—" : `${entry.ep} EP`}</span>
    </div>
  );
});

const FIELD_LABELS: Readonly<Record<string, string>> = {
  strength: "Strength",
  agility: "Agility",
  stamina: "Stamina",
  intellect: "Intellect",
  spirit: "Spirit",
  armor: "Armor",
  attackPower: "Attack Power",
  meleeCrit: "Crit Rating",
  meleeHit: "Hit Rating",
  meleeHaste: "Haste Rating",
  armorPen: "Armor Pen",
  expertise: "Expertise",
  spellPower: "Spell Damage",
  healingPower: "Healing",
  spellCrit: "Spell Crit",
  spellHit: "Spell Hit",
  spellHaste: "Spell Haste",
  mp5: "MP5",
  defenseRating: "Defense",
  dodge: "Dodge",
  parry: "Parry",
  block: "Block",
  blockValue: "Block Value",
  resilience: "Resilience",
};

/** What the hovered item would change against the slot's current item. */
function ComparisonPanel({ slot, hovered }: { slot: GearSlot; hovered: SelectorEntry | null }) {
  const view = usePlannerView();
  const items = useGearPlannerStore((s) => s.equippedItems);
  const comparison = useMemo(() => {
    if (!hovered || hovered.placeholder) return null;
    return compareItem(view.className, view.race, view.specId, items, slot, toPlannerItem(hovered.item), hovered.item);
  }, [hovered, view.className, view.race, view.specId, items, slot]);

  return (
    <aside aria-label="Comparison" aria-live="polite" className="hidden w-56 shrink-0 flex-col gap-2 overflow-y-auto rounded-lg border border-edge bg-panel p-3 text-sm md:flex">
      {!hovered ? (
        <p className="m-auto text-center text-ink-muted">Hover an item to compare</p>
      ) : !comparison ? (
        <>
          <p className={`font-medium ${qualityClass(hovered.item.quality)}`}>{hovered.item.name}</p>
          <p className="text-ink-muted">Not in the local item database</p>
        </>
      ) : (
        <>
          <p className={`font-medium leading-tight ${qualityClass(hovered.item.quality)}`}>{hovered.item.name}</p>
          <p className="truncate text-xs text-ink-faint">{comparison.header}</p>
          <div className="flex items-baseline justify-between border-y border-edge py-1.5">
            <span className="text-ink-muted">EP Change</span>
            <span className={`font-semibold tabular-nums ${comparison.epChange > 0 ? "text-good" : comparison.epChange < 0 ? "text-bad" : "text-ink"}`}>
              {comparison.epChangeText}
            </span>
          </div>
          {comparison.changes.length === 0 ? (
            <p className="text-ink-muted">No stat changes</p>
          ) : (
            <dl className="flex flex-col">
              {comparison.changes.map((change) => (
                <div key={change.field} className="flex justify-between gap-2 py-px">
                  <dt className="truncate text-ink-muted">{FIELD_LABELS[change.field] ?? change.field}</dt>
                  <dd className={`tabular-nums ${change.change > 0 ? "text-good" : "text-bad"}`}>{change.text}</dd>
                </div>
              ))}
            </dl>
          )}
        </>
      )}
    </aside>
  );
}
