import { useRef, useState } from "react";
import { useVirtualizer } from "@tanstack/react-virtual";
import { useQuery } from "@tanstack/react-query";
import { CalendarDays, History, TrendingDown, TrendingUp } from "lucide-react";
import type { MarketTrend } from "@/bridge";
import { errorText } from "@/bridge";
import { queries } from "@/state/queries";
import { ErrorState } from "@/components/ErrorState";
import { ItemLink } from "@/components/ItemLink";
import { Money } from "@/components/Money";
import { LoadingState } from "@/components/Spinner";
import { formatScanDate } from "./scanDates";
import { gainersAndLosers, signedPercent } from "./trends";
import { qualityClass } from "@/lib/itemQuality";

type Selection = { kind: "date"; date: string } | { kind: "trends" } | null;

const TREND_DAYS = 7;
const TRENDS_SHOWN = 10;

export default function ScanHistoryView() {
  const scans = useQuery(queries.scanHistory());
  const [selection, setSelection] = useState<Selection>(null);

  if (scans.isPending) return <LoadingState />;
  if (scans.isError) {
    return <ErrorState title="Failed to load scan history" message={errorText(scans.error)} onRetry={() => void scans.refetch()} />;
  }
  const list = scans.data ?? [];

  return (
    <div className="flex h-full min-h-0">
      <aside className="flex w-80 shrink-0 flex-col border-r border-edge bg-panel">
        <header className="flex items-center justify-between gap-2 border-b border-edge px-4 py-3">
          <h1 className="font-display text-lg text-ink">Scan History</h1>
          <button
            type="button"
            aria-pressed={selection?.kind === "trends"}
            onClick={() => setSelection({ kind: "trends" })}
            className={`inline-flex items-center gap-1.5 rounded-md border px-2.5 py-1 text-xs font-medium transition-colors ${
              selection?.kind === "trends" ? "border-accent bg-accent text-accent-ink" : "border-edge text-accent hover:border-accent"
            }`}
          >
            <TrendingUp aria-hidden className="h-3.5 w-3.5" />
            View Trends
          </button>
        </header>
        {list.length === 0 ? (
          <div className="flex flex-1 flex-col items-center justify-center gap-2 p-6 text-center">
            <History aria-hidden className="h-10 w-10 text-ink-faint" />
            <p className="text-sm text-ink">No scan history available</p>
            <p className="text-xs text-ink-muted">Run an Auctionator scan in-game to start tracking</p>
          </div>
        ) : (
          <ul className="flex-1 overflow-y-auto p-2">
            {list.map((scan) => {
              const active = selection?.kind === "date" && selection.date === scan.date;
              return (
                <li key={scan.date}>
                  <button
                    type="button"
                    aria-current={active ? "true" : undefined}
                    onClick={() => setSelection({ kind: "date", date: scan.date })}
                    className={`mb-1 flex w-full flex-col gap-0.5 rounded-lg border px-3 py-2 text-left transition-colors ${
                      active ? "border-accent bg-accent/10" : "border-transparent hover:border-edge hover:bg-panel-raised"
                    }`}
                  >
                    <span className="flex items-center gap-1.5 text-sm font-medium text-ink">
                      <CalendarDays aria-hidden className="h-3.5 w-3.5 text-accent" />
                      {formatScanDate(scan.date)}
                    </span>
                    <span className="text-xs text-ink-muted">{`${scan.itemCount} items scanned`}</span>
                    <span className="flex items-center justify-between text-xs text-ink-faint">
                      <Money copper={scan.totalValue} className="text-ink-muted" />
                      <span>
                        {"avg: "}
                        <Money copper={scan.avgPrice} />
                      </span>
                    </span>
                  </button>
                </li>
              );
            })}
          </ul>
        )}
      </aside>
      <section className="min-h-0 min-w-0 flex-1 overflow-y-auto">
        {selection?.kind === "date" ? <ScanDetail date={selection.date} /> : null}
        {selection?.kind === "trends" ? <Trends /> : null}
        {selection === null ? (
          <div className="flex h-full flex-col items-center justify-center gap-2 p-8 text-center text-sm text-ink-muted">
            <CalendarDays aria-hidden className="h-10 w-10 text-ink-faint" />
            Choose a scan date, or view the market trends
          </div>
        ) : null}
      </section>
    </div>
  );
}

const DETAIL_ROW = 52;

function ScanDetail({ date }: { date: string }) {
  const detail = useQuery(queries.scanHistoryDetail(date));
  const scroller = useRef<HTMLDivElement>(null);
  const items = detail.data?.items ?? [];
  // A scan can hold tens of thousands of items: only the rows in view are drawn.
  const virtualizer = useVirtualizer({ count: items.length, getScrollElement: () => scroller.current, estimateSize: () => DETAIL_ROW, overscan: 8 });

  if (detail.isPending) return <LoadingState />;
  if (detail.isError) return <ErrorState title="Scan could not be read" message={errorText(detail.error)} onRetry={() => void detail.refetch()} />;
  const { itemCount = 0, totalValue = 0 } = detail.data ?? {};
  return (
    <div className="flex h-full min-h-0 flex-col p-6">
      <header className="mb-4">
        <h2 className="font-display text-xl text-ink">{formatScanDate(date)}</h2>
        <p className="text-sm text-ink-muted">
          {`${itemCount} items · Total: `}
          <Money copper={totalValue} />
        </p>
      </header>
      <div ref={scroller} className="min-h-0 flex-1 overflow-y-auto rounded-xl border border-edge bg-panel">
        <ul style={{ height: virtualizer.getTotalSize(), position: "relative" }}>
          {virtualizer.getVirtualItems().map((row) => {
            const item = items[row.index]!;
            return (
              <li
                key={row.key}
                className="absolute left-0 top-0 flex w-full items-center justify-between gap-3 border-b border-edge/60 px-4 text-sm"
                style={{ height: DETAIL_ROW, transform: `translateY(${row.start}px)` }}
              >
                <div className="min-w-0">
                  <ItemLink itemId={item.itemId} className={`block truncate font-medium ${qualityClass(item.quality)}`}>
                    {item.name}
                  </ItemLink>
                  <p className="truncate text-xs text-ink-faint">{item.category || "Other"}</p>
                </div>
                <Money copper={item.price} />
              </li>
            );
          })}
        </ul>
      </div>
    </div>
  );
}

function Trends() {
  const trends = useQuery(queries.marketTrends(TREND_DAYS));
  if (trends.isPending) return <LoadingState />;
  if (trends.isError) return <ErrorState title="Trends could not be read" message={errorText(trends.error)} onRetry={() => void trends.refetch()} />;
  const { gainers, losers } = gainersAndLosers(trends.data, TRENDS_SHOWN);
  return (
    <div className="p-6">
      <h2 className="mb-4 font-display text-xl text-ink">Market Trends (7 Days)</h2>
      {(trends.data ?? []).length === 0 ? (
        <p className="rounded-xl border border-edge bg-panel p-8 text-center text-sm text-ink-muted">Need at least 2 scans to show trends</p>
      ) : (
        <div className="grid gap-4 lg:grid-cols-2">
          <TrendColumn title="Top Gainers" empty="No gainers" trends={gainers} rising />
          <TrendColumn title="Top Losers" empty="No losers" trends={losers} rising={false} />
        </div>
      )}
    </div>
  );
}

function TrendColumn({ title, empty, trends, rising }: { title: string; empty: string; trends: MarketTrend[]; rising: boolean }) {
  const Icon = rising ? TrendingUp : TrendingDown;
  const tone = rising ? "text-good" : "text-bad";
  return (
    <section className="rounded-xl border border-edge bg-panel">
      <h3 className={`flex items-center gap-2 border-b border-edge px-4 py-2.5 text-sm font-semibold ${tone}`}>
        <Icon aria-hidden className="h-4 w-4" />
        {title}
      </h3>
      {trends.length === 0 ? (
        <p className="px-4 py-6 text-center text-sm text-ink-faint">{empty}</p>
      ) : (
        <ul className="divide-y divide-edge/60">
          {trends.map((t) => (
            <li key={t.itemId} className="flex items-center justify-between gap-3 px-4 py-2 text-sm">
              <ItemLink itemId={t.itemId} className="min-w-0 truncate text-ink">
                {t.name}
              </ItemLink>
              <span className="flex shrink-0 items-center gap-2 text-xs">
                <Money copper={t.oldPrice} className="text-ink-muted" />
                <span aria-hidden className="text-ink-faint">→</span>
                <Money copper={t.newPrice} />
                <span className={`w-14 text-right font-semibold tabular-nums ${tone}`}>{signedPercent(t.changePercent)}</span>
              </span>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
