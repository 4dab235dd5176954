import { memo, useEffect, useMemo, useRef, useState } from "react";
import { ArrowDownWideNarrow, ArrowUpNarrowWide, ChevronLeft, ChevronRight, RotateCcw, Search, SearchX, X } from "lucide-react";
import {
  ALL,
  BROWSER_CLASS_OPTIONS,
  BROWSER_PHASE_OPTIONS,
  BROWSER_QUALITY_OPTIONS,
  BROWSER_SLOT_OPTIONS,
  BROWSER_SORT_OPTIONS,
  SPECS,
  bisSpecIds,
  browseItems,
  browserPage,
  browserStatSummary,
  epScore,
  hasActiveFilters,
  itemSlotText,
  showingText,
  specsOfClass,
  useItemBrowserStore,
  type BisData,
  type BrowserFilters,
  type BrowserSortKey,
  type ItemRecord,
} from "@/features/gear";
import { Button, IconButton } from "@/components/Button";
import { ItemIcon } from "@/components/ItemIcon";
import { LoadingState } from "@/components/Spinner";
import { qualityClass } from "@/lib/itemQuality";
import { Select } from "./Select";
import { SpecTag, specClassName } from "./SpecTag";
import { GearDataError } from "./GearDataError";
import { useGearData } from "./useGearData";

const SEARCH_DELAY_MS = 300;
const SHOWN_BIS_SPECS = 3;

export default function ItemBrowserView() {
  const { db, bis, ready, error, retry } = useGearData();
  const store = useItemBrowserStore();
  const filters: BrowserFilters = useMemo(
    () => ({
      searchQuery: store.searchQuery,
      selectedSlot: store.selectedSlot,
      selectedClass: store.selectedClass,
      selectedSpec: store.selectedSpec,
      minQuality: store.minQuality,
      selectedPhase: store.selectedPhase,
      sortBy: store.sortBy,
      sortOrder: store.sortOrder,
    }),
    [store.searchQuery, store.selectedSlot, store.selectedClass, store.selectedSpec, store.minQuality, store.selectedPhase, store.sortBy, store.sortOrder],
  );

  const all = useMemo(() => (db ? browseItems(db, filters) : []), [db, filters]);
  const page = useMemo(() => browserPage(all, store.page, store.pageSize), [all, store.page, store.pageSize]);

  // A page beyond the end (after a filter change, or a stale page) goes back to the first.
  const { setPage } = store;
  useEffect(() => {
    if (ready && page.page !== store.page) setPage(1);
  }, [ready, page.page, store.page, setPage]);

  const listTop = useRef<HTMLDivElement>(null);
  const goTo = (next: number) => {
    setPage(next);
    listTop.current?.scrollIntoView?.({ block: "start" });
  };

  if (error) return <GearDataError error={error} onRetry={retry} />;
  if (!ready || !db || !bis) return <LoadingState text="Loading items..." />;

  const active = hasActiveFilters(filters);

  return (
    <div className="mx-auto flex w-full max-w-6xl flex-col gap-4 p-6">
      <header className="flex flex-wrap items-end justify-between gap-3">
        <div>
          <h1 className="font-display text-2xl text-ink">Item Browser</h1>
          <p className="text-sm text-ink-muted">{`${db.items.length.toLocaleString("en-US")} items`}</p>
        </div>
        <SearchField />
      </header>

      <Filters filters={filters} />

      <div ref={listTop} className="scroll-mt-4">
        {page.total === 0 ? (
          <div className="flex flex-col items-center gap-2 rounded-xl border border-edge bg-panel p-10 text-center text-ink-muted">
            <SearchX aria-hidden className="h-10 w-10 text-ink-faint" />
            {active ? "No items found matching your filters" : "No items available"}
          </div>
        ) : (
          <section aria-label="Items" className="overflow-hidden rounded-xl border border-edge bg-panel">
            <ul className="divide-y divide-edge">
              {page.items.map((item) => (
                <ItemRow key={item.id} item={item} bis={bis} specId={filters.selectedSpec === ALL ? null : filters.selectedSpec} />
              ))}
            </ul>
          </section>
        )}
      </div>

      {page.total > 0 ? (
        <nav aria-label="Pages" className="flex flex-wrap items-center justify-between gap-3 text-sm">
          <p className="text-ink-muted" aria-live="polite">
            {showingText(page)}
          </p>
          <div className="flex items-center gap-2">
            <Button onClick={() => goTo(page.page - 1)} disabled={page.page <= 1} className="px-3 py-1.5">
              <ChevronLeft aria-hidden className="h-4 w-4" />
              Previous
            </Button>
            <span className="min-w-28 text-center tabular-nums text-ink-muted">{`Page ${page.page} of ${page.pages}`}</span>
            <Button onClick={() => goTo(page.page + 1)} disabled={page.page >= page.pages} className="px-3 py-1.5">
              Next
              <ChevronRight aria-hidden className="h-4 w-4" />
            </Button>
          </div>
        </nav>
      ) : null}
    </div>
  );
}

/**
 * The name search: typing is applied 300 ms after it stops; a search set from
 * elsewhere (an advisor answer's link, the reset) replaces the typed text.
 */
function SearchField() {
  const searchQuery = useItemBrowserStore((s) => s.searchQuery);
  const setSearchQuery = useItemBrowserStore((s) => s.setSearchQuery);
  const [text, setText] = useState(searchQuery);
  const applied = useRef(searchQuery);

  useEffect(() => {
    if (searchQuery === applied.current) return;
    applied.current = searchQuery;
    setText(searchQuery);
  }, [searchQuery]);

  useEffect(() => {
    if (text === applied.current) return;
    const timer = window.setTimeout(() => {
      applied.current = text;
      setSearchQuery(text);
    }, SEARCH_DELAY_MS);
    return () => window.clearTimeout(timer);
  }, [text, setSearchQuery]);

  return (
    <div className="relative w-80 max-w-full">
      <Search aria-hidden className="pointer-events-none absolute left-2.5 top-1/2 h-4 w-4 -translate-y-1/2 text-ink-faint" />
      <input
        type="search"
        value={text}
        onChange={(e) => setText(e.target.value)}
        placeholder="Search items by name..."
        aria-label="Search items by name"
        className="w-full rounded-md border border-edge bg-panel py-1.5 pl-8 pr-8 text-sm text-ink placeholder:text-ink-faint focus:border-accent focus:outline-none [&::-webkit-search-cancel-button]:hidden"
      />
      {text ? (
        <button
          type="button"
          aria-label="Clear search"
          onClick={() => setText("")}
          className="absolute right-1.5 top-1/2 flex h-6 w-6 -translate-y-1/2 items-center justify-center rounded text-ink-faint hover:text-ink"
        >
          <X aria-hidden className="h-3.5 w-3.5" />
        </button>
      ) : null}
    </div>
  );
}

const ALL_SPECS_OPTION = { value: ALL, label: "All Specs" };

function Filters({ filters }: { filters: BrowserFilters }) {
  const actions = useItemBrowserStore.getState();
  const specOptions = useMemo(() => {
    const own = filters.selectedClass === ALL ? null : specsOfClass(filters.selectedClass);
    const specs = own ?? SPECS;
    return [
      ALL_SPECS_OPTION,
      ...specs.map((spec) => ({ value: spec.id, label: own ? spec.label : `${spec.label} ${specClassName(spec.id)}` })),
    ];
  }, [filters.selectedClass]);
  const ascending = filters.sortOrder === "asc";

  return (
    <div role="group" aria-label="Filters" className="flex flex-wrap items-end gap-3 rounded-xl border border-edge bg-panel p-3">
      <Select label="Slot" value={filters.selectedSlot} options={BROWSER_SLOT_OPTIONS} onChange={actions.setSlot} />
      <Select label="Class" value={filters.selectedClass} options={BROWSER_CLASS_OPTIONS} onChange={actions.setClass} />
      <Select label="Spec" value={filters.selectedSpec} options={specOptions} onChange={actions.setSpec} />
      <Select label="Phase" value={filters.selectedPhase} options={BROWSER_PHASE_OPTIONS} onChange={actions.setPhase} />
      <Select
        label="Quality"
        value={filters.minQuality}
        options={BROWSER_QUALITY_OPTIONS}
        onChange={(value) => actions.setMinQuality(Number(value))}
      />
      <div className="flex items-end gap-1">
        <Select
          label="Sort"
          value={filters.sortBy}
          options={BROWSER_SORT_OPTIONS}
          onChange={(value) => actions.setSortBy(value as BrowserSortKey)}
        />
        <IconButton
          label={ascending ? "Sort ascending" : "Sort descending"}
          aria-pressed={ascending}
          onClick={() => actions.setSortOrder(ascending ? "desc" : "asc")}
          className="border border-edge bg-panel-raised"
        >
          {ascending ? <ArrowUpNarrowWide aria-hidden className="h-4 w-4" /> : <ArrowDownWideNarrow aria-hidden className="h-4 w-4" />}
        </IconButton>
      </div>
      <Button variant="ghost" onClick={actions.resetFilters} className="ml-auto px-3 py-1.5">
        <RotateCcw aria-hidden className="h-4 w-4" />
        Reset
      </Button>
    </div>
  );
}

interface ItemRowProps {
  item: ItemRecord;
  bis: BisData;
  /** The chosen specialisation, whose EP the row shows. */
  specId: string | null;
}

const ItemRow = memo(function ItemRow({ item, bis, specId }: ItemRowProps) {
  const openItemDetail = useItemBrowserStore((s) => s.openItemDetail);
  const specs = bisSpecIds(bis, item.id);
  const stats = browserStatSummary(item);
  const rest = specs.length - SHOWN_BIS_SPECS;

  return (
    <li>
      <button
        type="button"
        onClick={() => openItemDetail(item.id)}
        className="grid w-full grid-cols-[2.25rem_minmax(0,1fr)_minmax(0,15rem)_4.5rem] items-center gap-x-3 px-3 py-2 text-left transition-colors hover:bg-panel-raised focus-visible:bg-panel-raised focus-visible:outline-none"
      >
        <span className="relative">
          <ItemIcon icon={item.icon} itemId={item.id} />
          {specs.length > 0 ? (
            <span className="absolute -right-1.5 -top-1.5 rounded bg-accent px-1 text-[9px] font-bold leading-3.5 text-accent-ink shadow" aria-label="Best in slot">
              BiS
            </span>
          ) : null}
        </span>
        <span className="min-w-0">
          <span className={`block truncate font-medium ${qualityClass(item.quality)}`}>{item.name}</span>
          <span className="flex min-w-0 flex-wrap items-center gap-x-2 text-xs text-ink-muted">
            <span>{itemSlotText(item)}</span>
            <span aria-hidden className="text-ink-faint">
              ·
            </span>
            <span className="tabular-nums">{`iLvl ${item.itemLevel}`}</span>
            {stats ? (
              <>
                <span aria-hidden className="text-ink-faint">
                  ·
                </span>
                <span className="text-good">{stats}</span>
              </>
            ) : null}
          </span>
        </span>
        <span className="truncate text-right text-xs text-ink-faint">
          {specs.length > 0 ? (
            <>
              {"BiS: "}
              {specs.slice(0, SHOWN_BIS_SPECS).map((spec, i) => (
                <span key={spec}>
                  {i > 0 ? ", " : null}
                  <SpecTag specId={spec} />
                </span>
              ))}
              {rest > 0 ? ` +${rest}` : null}
            </>
          ) : null}
        </span>
        {specId ? <span className="text-right text-sm tabular-nums text-accent">{`${epScore(item, specId)} EP`}</span> : <span />}
      </button>
    </li>
  );
});
