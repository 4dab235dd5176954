import { memo, useEffect, useRef, type KeyboardEvent, type ReactNode } from "react";
import { useVirtualizer } from "@tanstack/react-virtual";
import { ItemIcon } from "@/components/ItemIcon";
import { Money } from "@/components/Money";
import { changeLabel, crowdMark, type MarketRow, type SortDirection, type SortKey } from "./market";
import { qualityClass } from "@/lib/itemQuality";
import { SignalBadge } from "./SignalBadge";

export const ROW_HEIGHT = 48;
const OVERSCAN = 6;
const COLUMNS = "grid-cols-[minmax(0,1fr)_4.75rem_1.5rem_3rem_3.25rem]";

interface Column {
  key: SortKey;
  label: string;
  align?: "right" | "center";
  title?: string;
  ariaLabel?: string;
}

const HEADERS: readonly Column[] = [
  { key: "name", label: "Item" },
  { key: "price", label: "Price", align: "right" },
  { key: "crowd", label: "±", align: "center", title: "Compared with the crowd average", ariaLabel: "Crowd" },
  { key: "change", label: "7D", align: "right" },
  { key: "signal", label: "Signal", align: "center" },
];

interface MarketListProps {
  rows: readonly MarketRow[];
  crowdDifferences: ReadonlyMap<number, number>;
  sort: { key: SortKey; direction: SortDirection };
  onSort: (key: SortKey) => void;
  selectedId: number | null;
  onSelect: (id: number) => void;
  empty: ReactNode;
}

/** The scan as a sortable, virtualised list: only the rows in view are in the page. */
export function MarketList({ rows, crowdDifferences, sort, onSort, selectedId, onSelect, empty }: MarketListProps) {
  return (
    <div role="grid" aria-label="Auction items" aria-rowcount={rows.length + 1} className="flex min-h-0 flex-1 flex-col">
      <div role="row" className={`grid ${COLUMNS} items-center gap-1.5 border-b border-edge bg-panel px-3 py-1.5 text-[11px] uppercase tracking-wide text-ink-faint`}>
        {HEADERS.map((column) => {
          const active = sort.key === column.key;
          const arrow = active ? (sort.direction === "desc" ? " ↓" : " ↑") : "";
          return (
            <div
              key={column.key}
              role="columnheader"
              aria-sort={active ? (sort.direction === "desc" ? "descending" : "ascending") : "none"}
              className={column.align === "right" ? "text-right" : column.align === "center" ? "text-center" : ""}
            >
              <button
                type="button"
                title={column.title}
                aria-label={column.ariaLabel ? column.ariaLabel + arrow : undefined}
                onClick={() => onSort(column.key)}
                className={`rounded px-0.5 uppercase tracking-wide hover:text-ink ${active ? "font-semibold text-accent" : ""}`}
              >
                {column.label + arrow}
              </button>
            </div>
          );
        })}
      </div>
      {rows.length === 0 ? (
        empty
      ) : (
        <VirtualRows
          count={rows.length}
          selectedIndex={selectedId === null ? -1 : rows.findIndex((r) => r.id === selectedId)}
          onSelectIndex={(i) => onSelect(rows[i]!.id)}
          label="Auction items"
          renderRow={(i) => {
            const row = rows[i]!;
            return <MarketRowView row={row} difference={crowdDifferences.get(row.id)} selected={row.id === selectedId} />;
          }}
          rowKey={(i) => rows[i]!.id}
        />
      )}
    </div>
  );
}

interface VirtualRowsProps {
  count: number;
  selectedIndex: number;
  onSelectIndex: (index: number) => void;
  renderRow: (index: number) => ReactNode;
  rowKey: (index: number) => number | string;
  label: string;
}

/** A keyboard-driven virtual list of 48-pixel rows: arrows, Page Up/Down, Home and End move the selection. */
export function VirtualRows({ count, selectedIndex, onSelectIndex, renderRow, rowKey, label }: VirtualRowsProps) {
  const scroller = useRef<HTMLDivElement>(null);
  const virtualizer = useVirtualizer({
    count,
    getScrollElement: () => scroller.current,
    estimateSize: () => ROW_HEIGHT,
    overscan: OVERSCAN,
    getItemKey: rowKey,
  });

  // Keep the selection in view when it moves by keyboard or the list is re-sorted.
  useEffect(() => {
    if (selectedIndex >= 0) virtualizer.scrollToIndex(selectedIndex, { align: "auto" });
  }, [selectedIndex, virtualizer]);

  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    const page = Math.max(1, Math.floor((scroller.current?.clientHeight ?? ROW_HEIGHT * 10) / ROW_HEIGHT) - 1);
    const from = selectedIndex < 0 ? -1 : selectedIndex;
    let next: number;
    switch (e.key) {
      case "ArrowDown":
        next = from + 1;
        break;
      case "ArrowUp":
        next = from - 1;
        break;
      case "PageDown":
        next = from + page;
        break;
      case "PageUp":
        next = from - page;
        break;
      case "Home":
        next = 0;
        break;
      case "End":
        next = count - 1;
        break;
      default:
        return;
    }
    e.preventDefault();
    onSelectIndex(Math.min(count - 1, Math.max(0, next)));
  };

  return (
    <div
      ref={scroller}
      tabIndex={0}
      role="rowgroup"
      aria-label={label}
      onKeyDown={onKeyDown}
      className="relative min-h-0 flex-1 overflow-y-auto overscroll-contain focus-visible:outline-offset-[-2px]"
    >
      <div style={{ height: virtualizer.getTotalSize(), position: "relative" }}>
        {virtualizer.getVirtualItems().map((v) => (
          <div
            key={v.key}
            role="row"
            aria-rowindex={v.index + 2}
            aria-selected={v.index === selectedIndex}
            onClick={() => onSelectIndex(v.index)}
            className="absolute left-0 top-0 w-full cursor-pointer"
            style={{ height: ROW_HEIGHT, transform: `translateY(${v.start}px)` }}
          >
            {renderRow(v.index)}
          </div>
        ))}
      </div>
    </div>
  );
}

const changeClass = (change: number) => (change > 0 ? "text-good" : change < 0 ? "text-bad" : "text-ink-faint");

const MarketRowView = memo(function MarketRowView({
  row,
  difference,
  selected,
}: {
  row: MarketRow;
  difference: number | undefined;
  selected: boolean;
}) {
  const mark = crowdMark(difference);
  return (
    <div
      className={`grid h-full ${COLUMNS} items-center gap-1.5 border-b border-edge/50 px-3 transition-colors ${
        selected ? "bg-accent/15 shadow-[inset_3px_0_0_var(--accent)]" : "hover:bg-panel-raised"
      }`}
    >
      <div role="gridcell" className="flex min-w-0 items-center gap-2.5">
        <ItemIcon icon={row.item.icon} itemId={row.id} size="medium" />
        <div className="min-w-0">
          <p className={`truncate text-sm font-medium ${qualityClass(row.item.quality)}`}>{row.name}</p>
          <p className="truncate text-[11px] text-ink-faint">{row.category}</p>
        </div>
      </div>
      <div role="gridcell" className="text-right text-sm">
        <Money copper={row.price} />
      </div>
      <div
        role="gridcell"
        title={mark.tooltip}
        aria-label={mark.tooltip ?? "Level with the crowd"}
        className={`text-center text-xs ${mark.symbol === "▲" ? "text-warn" : mark.symbol === "▼" ? "text-good" : "text-ink-faint"}`}
      >
        {mark.symbol}
      </div>
      <div role="gridcell" className={`text-right text-xs tabular-nums ${changeClass(row.change)}`}>
        {changeLabel(row.change)}
      </div>
      <div role="gridcell" className="flex justify-center">
        <SignalBadge signal={row.signal} />
      </div>
    </div>
  );
});
