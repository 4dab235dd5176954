import { useCallback, useEffect, useMemo, useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { BadgePercent, Coins, PackageOpen, Search, SearchX, X } from "lucide-react";
import type { AHItem } from "@/bridge";
import { queries } from "@/state/queries";
import { useAccount } from "@/state/useAccount";
import { useChatLayoutStore } from "@/state/chatLayoutStore";
import { ChatPanel } from "@/features/chat";
import { ExportMenu } from "./ExportMenu";
import { DealList } from "./DealList";
import { findDeals } from "./deals";
import { exportFile } from "./exportFile";
import { ItemDetail } from "./ItemDetail";
import { MarketList } from "./MarketList";
import {
  categories as categoriesOf,
  crowdDifference,
  crowdIndex,
  filterRows,
  marketRows,
  nextSort,
  sortRows,
  type MarketRow,
  type SortDirection,
  type SortKey,
} from "./market";
import { dealListExport, marketListExport } from "./priceExport";
import { ResizeHandle } from "@/components/ResizeHandle";
import { scanFooter } from "./scanFooter";
import { scanRealm } from "./scanRealm";
import { useDebouncedValue } from "./useDebouncedValue";

const SEARCH_DELAY_MS = 250;
const LIST_WIDTH = { min: 320, max: 700, initial: 460 };
const CHAT_WIDTH = { min: 280, max: 500, initial: 320 };
const CHAT_SUGGESTIONS = ["What to farm?", "Crafting profits", "Phase prep", "Flip opportunities"] as const;

type Mode = "market" | "deals";

// The rows of a scan outlive the view, so coming back to the tab does not rebuild them.
const rowsOfScan = new WeakMap<object, MarketRow[]>();
function cachedRows(items: Record<string, AHItem> | undefined): MarketRow[] {
  if (!items) return [];
  let rows = rowsOfScan.get(items);
  if (!rows) {
    rows = marketRows(items);
    rowsOfScan.set(items, rows);
  }
  return rows;
}

export default function AHScannerView() {
  const account = useAccount();
  const ahPrices = account?.ahPrices;
  const items = ahPrices?.items;
  const hasItems = !!items && Object.keys(items).length > 0;

  // Crowd prices for the scan's realm, read when the tab opens unless read for it within the minute.
  const realm = useMemo(() => scanRealm(account), [account]);
  const crowd = useQuery({
    ...queries.crowdPrices(realm?.realm ?? "", realm?.faction ?? ""),
    enabled: realm !== null,
  }).data ?? null;
  const { isCollapsed, setCollapsed } = useChatLayoutStore();

  const [mode, setMode] = useState<Mode>("market");
  const [search, setSearch] = useState("");
  const query = useDebouncedValue(search, SEARCH_DELAY_MS);
  const [category, setCategory] = useState("All");
  const [sort, setSort] = useState<{ key: SortKey; direction: SortDirection }>({ key: "name", direction: "asc" });
  const [selectedId, setSelectedId] = useState<number | null>(null);
  const [listWidth, setListWidth] = useState(LIST_WIDTH.initial);
  const [chatWidth, setChatWidth] = useState(CHAT_WIDTH.initial);
  const [chatInput, setChatInput] = useState("");

  // Everything derived from the scan is computed once per scan, not per keystroke.
  const rows = useMemo(() => cachedRows(items), [items]);
  const byId = useMemo(() => new Map(rows.map((r) => [r.id, r])), [rows]);
  const categoryList = useMemo(() => categoriesOf(rows), [rows]);
  const crowdById = useMemo(() => crowdIndex(crowd?.items), [crowd]);
  const crowdDifferences = useMemo(() => {
    const differences = new Map<number, number>();
    if (crowdById.size === 0) return differences;
    for (const row of rows) {
      const difference = crowdDifference(row.price, crowdById.get(row.id));
      if (difference !== undefined) differences.set(row.id, difference);
    }
    return differences;
  }, [rows, crowdById]);
  const sorted = useMemo(() => sortRows(rows, sort.key, sort.direction, crowdDifferences), [rows, sort, crowdDifferences]);
  const shown = useMemo(() => filterRows(sorted, query, category), [sorted, query, category]);

  // Deals only once the player asks for them.
  const allDeals = useMemo(() => (mode === "deals" ? findDeals(rows, crowdById) : []), [mode, rows, crowdById]);
  const shownDeals = useMemo(() => {
    if (mode !== "deals") return allDeals;
    const allowed = new Set(filterRows(rows, query, category).map((r) => r.id));
    return allowed.size === rows.length ? allDeals : allDeals.filter((d) => allowed.has(d.row.id));
  }, [mode, allDeals, rows, query, category]);

  useEffect(() => {
    if (selectedId !== null && !byId.has(selectedId)) setSelectedId(null);
  }, [byId, selectedId]);

  const onSort = useCallback((key: SortKey) => setSort((current) => nextSort(current, key)), []);
  const onAsk = useCallback(
    (name: string) => {
      setChatInput(`Tell me more about ${name}`);
      if (isCollapsed) setCollapsed(false);
    },
    [isCollapsed, setCollapsed],
  );

  if (!hasItems || !ahPrices) {
    return (
      <div className="flex h-full flex-col items-center justify-center gap-3 p-8 text-center">
        <PackageOpen aria-hidden className="h-12 w-12 text-ink-faint" />
        <h2 className="font-display text-xl text-ink">No AH Price Data</h2>
        <p className="text-sm text-ink-muted">Run an Auctionator scan in-game to see market data</p>
      </div>
    );
  }

  const selected = selectedId === null ? null : (byId.get(selectedId) ?? null);
  const footer = scanFooter(mode === "deals" ? shownDeals.length : shown.length, ahPrices.scanTime, crowd);

  const exportList = (format: "csv" | "json") => {
    const file = mode === "deals" ? dealListExport(shownDeals, format) : marketListExport(shown, format);
    void exportFile(file.name, file.mime, file.text);
  };

  const nothingFound = (
    <div className="flex flex-1 flex-col items-center justify-center gap-2 p-6 text-center text-sm text-ink-muted">
      <SearchX aria-hidden className="h-8 w-8 text-ink-faint" />
      {mode === "deals" ? "No item is well below its recent price right now" : "No items match your search"}
    </div>
  );

  return (
    <div className="flex h-full min-h-0">
      <section aria-label="Market" style={{ width: listWidth }} className="flex min-h-0 shrink-0 flex-col bg-panel">
        <div className="flex flex-col gap-2 border-b border-edge p-3">
          <div className="flex items-center gap-2">
            <h1 className="min-w-0 flex-1 truncate font-display text-lg text-ink">AH Scanner</h1>
            <div role="tablist" aria-label="List" className="flex rounded-md border border-edge bg-page p-0.5 text-xs">
              {(
                [
                  { id: "market", label: "Market", icon: Coins },
                  { id: "deals", label: "Deals", icon: BadgePercent },
                ] as const
              ).map(({ id, label, icon: Icon }) => (
                <button
                  key={id}
                  type="button"
                  role="tab"
                  aria-selected={mode === id}
                  onClick={() => setMode(id)}
                  className={`flex items-center gap-1 rounded px-2 py-1 transition-colors ${
                    mode === id ? "bg-accent text-accent-ink" : "text-ink-muted hover:text-ink"
                  }`}
                >
                  <Icon aria-hidden className="h-3.5 w-3.5" />
                  {label}
                </button>
              ))}
            </div>
            <ExportMenu onExport={exportList} />
          </div>
          <div className="relative">
            <Search aria-hidden className="pointer-events-none absolute left-2.5 top-1/2 h-4 w-4 -translate-y-1/2 text-ink-faint" />
            <input
              type="search"
              value={search}
              onChange={(e) => setSearch(e.target.value)}
              placeholder="Search items..."
              aria-label="Search items"
              className="w-full rounded-md border border-edge bg-page py-1.5 pl-8 pr-8 text-sm text-ink placeholder:text-ink-faint focus:border-accent focus:outline-none [&::-webkit-search-cancel-button]:hidden"
            />
            {search ? (
              <button
                type="button"
                aria-label="Clear search"
                onClick={() => setSearch("")}
                className="absolute right-1.5 top-1/2 flex h-6 w-6 -translate-y-1/2 items-center justify-center rounded text-ink-faint hover:text-ink"
              >
                <X aria-hidden className="h-3.5 w-3.5" />
              </button>
            ) : null}
          </div>
          <div role="group" aria-label="Categories" className="-mb-1 flex gap-1 overflow-x-auto pb-1 [scrollbar-width:thin]">
            {categoryList.map((c) => (
              <button
                key={c}
                type="button"
                aria-pressed={category === c}
                onClick={() => setCategory(c)}
                className={`shrink-0 rounded-full border px-2.5 py-0.5 text-xs transition-colors ${
                  category === c ? "border-accent bg-accent/15 text-accent" : "border-edge text-ink-muted hover:border-accent/50 hover:text-ink"
                }`}
              >
                {c}
              </button>
            ))}
          </div>
        </div>

        {mode === "deals" ? (
          <DealList deals={shownDeals} hasCrowd={crowdById.size > 0} selectedId={selectedId} onSelect={setSelectedId} empty={nothingFound} />
        ) : (
          <MarketList
            rows={shown}
            crowdDifferences={crowdDifferences}
            sort={sort}
            onSort={onSort}
            selectedId={selectedId}
            onSelect={setSelectedId}
            empty={nothingFound}
          />
        )}

        <footer data-testid="ah-footer" className="flex flex-wrap items-center gap-x-1 border-t border-edge px-3 py-1.5 text-[11px] text-ink-faint" aria-live="polite">
          <span className="font-medium text-ink-muted" data-testid="ah-count">
            {footer.count}
          </span>
          <span aria-hidden>·</span>
          <span className="whitespace-pre">{footer.scan + (footer.crowd ?? "")}</span>
        </footer>
      </section>

      <ResizeHandle label="Resize item list" value={listWidth} min={LIST_WIDTH.min} max={LIST_WIDTH.max} onChange={setListWidth} />

      <section aria-label="Item details" className="min-w-[260px] flex-1 bg-page">
        <ItemDetail row={selected} crowd={selected ? crowdById.get(selected.id) : undefined} onAsk={onAsk} />
      </section>

      {isCollapsed ? null : (
        <ResizeHandle label="Resize chat" value={chatWidth} min={CHAT_WIDTH.min} max={CHAT_WIDTH.max} onChange={setChatWidth} growsLeft />
      )}
      <div style={isCollapsed ? undefined : { width: chatWidth }} className="h-full shrink-0">
        <ChatPanel
          title="Advisor"
          placeholder="Ask about farming, flipping, crafting..."
          suggestions={CHAT_SUGGESTIONS}
          notConfiguredText="Install Claude Code CLI or add an API key to enable chat."
          input={chatInput}
          onInputChange={setChatInput}
        />
      </div>
    </div>
  );
}
