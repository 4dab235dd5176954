import { lazy, Suspense, useMemo, useState, type ReactNode } from "react";
import { Download, ExternalLink, MessageSquarePlus, MousePointerClick, Sparkles, Users } from "lucide-react";
import type { CrowdPriceItem } from "@/bridge";
import { ItemIcon } from "@/components/ItemIcon";
import { ItemLink } from "@/components/ItemLink";
import { Money } from "@/components/Money";
import { Spinner } from "@/components/Spinner";
import { formatNumber } from "@/lib/format";
import { exportFile } from "./exportFile";
import {
  aiInsight,
  changeLabel,
  crowdDifference,
  crowdVerdict,
  historyPoints,
  marketStats,
  type MarketRow,
} from "./market";
import { historyExport } from "./priceExport";
import { qualityClass } from "@/lib/itemQuality";
import { SignalBadge } from "./SignalBadge";

const PriceChart = lazy(() => import("./PriceChart"));
const WEEK = 7;

interface ItemDetailProps {
  row: MarketRow | null;
  crowd: CrowdPriceItem | undefined;
  onAsk: (name: string) => void;
}

function Section({ title, aside, children, icon }: { title: string; aside?: ReactNode; children: ReactNode; icon?: ReactNode }) {
  return (
    <section className="rounded-lg border border-edge bg-panel p-3">
      <div className="mb-2 flex items-center justify-between gap-2">
        <h3 className="flex items-center gap-1.5 font-display text-xs uppercase tracking-widest text-accent">
          {icon}
          {title}
        </h3>
        {aside}
      </div>
      {children}
    </section>
  );
}

function StatLine({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="flex items-center justify-between gap-3 py-1 text-sm">
      <dt className="text-ink-muted">{label}</dt>
      <dd className="text-right text-ink">{children}</dd>
    </div>
  );
}

function lastUpdated(unixSeconds: number): string {
  if (!unixSeconds) return "—";
  return new Date(unixSeconds * 1000).toLocaleDateString("en-US", { year: "numeric", month: "short", day: "numeric" });
}

export function ItemDetail({ row, crowd, onAsk }: ItemDetailProps) {
  const [fullHistory, setFullHistory] = useState(false);
  const points = useMemo(() => historyPoints(row?.item.history), [row]);

  if (!row) {
    return (
      <div className="flex h-full flex-col items-center justify-center gap-3 p-8 text-center text-ink-muted">
        <MousePointerClick aria-hidden className="h-10 w-10 text-ink-faint" />
        <p>Select an item to view details</p>
      </div>
    );
  }

  const { item } = row;
  const week = points.slice(-WEEK);
  const stats = marketStats(row.price, week, row.oldest);
  const insight = aiInsight(row.change);
  const difference = crowdDifference(row.price, crowd);
  const changeTone = row.change > 0 ? "text-good" : row.change < 0 ? "text-bad" : "text-ink-muted";

  const exportHistory = (format: "csv" | "json") => {
    const file = historyExport({ itemId: row.id, name: row.name }, points, format);
    void exportFile(file.name, file.mime, file.text);
  };

  return (
    <div className="flex h-full min-w-0 flex-col overflow-y-auto">
      <header className="flex items-center gap-4 border-b border-edge bg-gradient-to-b from-accent/10 to-transparent p-4">
        <ItemIcon icon={item.icon} itemId={row.id} size="large" className="shadow-md shadow-black/30" />
        <div className="min-w-0 flex-1">
          <ItemLink itemId={row.id} className={`block truncate font-display text-lg font-semibold ${qualityClass(item.quality)}`} title="Open on Wowhead">
            {row.name}
            <ExternalLink aria-hidden className="ml-1.5 inline h-3.5 w-3.5 align-baseline opacity-60" />
          </ItemLink>
          <div className="mt-1 flex flex-wrap items-center gap-2 text-xs text-ink-muted">
            <span>{row.category}</span>
            <SignalBadge signal={row.signal} large />
          </div>
        </div>
      </header>

      <div className="flex flex-col gap-3 p-4">
        <div className="grid grid-cols-2 gap-3">
          <div className="rounded-lg border border-edge bg-panel p-3">
            <p className="text-[11px] uppercase tracking-wider text-ink-faint">Current Price</p>
            <p className="mt-1 text-xl font-semibold">
              <Money copper={row.price} />
            </p>
          </div>
          <div className="rounded-lg border border-edge bg-panel p-3">
            <p className="text-[11px] uppercase tracking-wider text-ink-faint">7-Day Change</p>
            <p className={`mt-1 text-xl font-semibold tabular-nums ${changeTone}`}>{changeLabel(row.change)}</p>
          </div>
        </div>

        <Section
          title="Price History"
          aside={
            <div className="flex items-center gap-2">
              <span className="text-xs text-ink-faint">{`${points.length} Days`}</span>
              {points.length > WEEK ? (
                <div role="group" aria-label="History range" className="flex overflow-hidden rounded border border-edge text-[11px]">
                  {[
                    { full: false, label: "7 Days" },
                    { full: true, label: "All" },
                  ].map((option) => (
                    <button
                      key={option.label}
                      type="button"
                      aria-pressed={fullHistory === option.full}
                      onClick={() => setFullHistory(option.full)}
                      className={`px-2 py-0.5 ${fullHistory === option.full ? "bg-accent text-accent-ink" : "text-ink-muted hover:text-ink"}`}
                    >
                      {option.label}
                    </button>
                  ))}
                </div>
              ) : null}
            </div>
          }
        >
          {points.length === 0 ? (
            <p className="py-6 text-center text-sm text-ink-faint">No price history available</p>
          ) : (
            <Suspense fallback={<div className="flex h-[150px] items-center justify-center"><Spinner label="Loading chart" /></div>}>
              <PriceChart points={points} full={fullHistory && points.length > WEEK} />
            </Suspense>
          )}
          {points.length > 0 ? (
            <div className="mt-2 flex items-center justify-end gap-1.5 text-xs">
              <Download aria-hidden className="h-3.5 w-3.5 text-ink-faint" />
              <span className="text-ink-faint">Export history:</span>
              <button type="button" onClick={() => exportHistory("csv")} className="rounded px-1.5 py-0.5 text-accent hover:bg-accent/10">
                CSV
              </button>
              <button type="button" onClick={() => exportHistory("json")} className="rounded px-1.5 py-0.5 text-accent hover:bg-accent/10">
                JSON
              </button>
            </div>
          ) : null}
        </Section>

        <Section title="AI Insight" icon={<Sparkles aria-hidden className="h-3.5 w-3.5" />}>
          <p className="text-sm leading-relaxed text-ink">
            {insight.lead}
            <strong className="font-semibold text-accent">{insight.action}</strong>
            {insight.tail}
          </p>
        </Section>

        <Section title="Market Stats">
          <dl className="divide-y divide-edge/60">
            <StatLine label="Current Price"><Money copper={stats.current} /></StatLine>
            {stats.start !== undefined ? <StatLine label="7-Day Start"><Money copper={stats.start} /></StatLine> : null}
            {stats.high !== undefined ? <StatLine label="7-Day High"><Money copper={stats.high} /></StatLine> : null}
            {stats.low !== undefined ? <StatLine label="7-Day Low"><Money copper={stats.low} /></StatLine> : null}
            {stats.average !== undefined ? <StatLine label="7-Day Average"><Money copper={stats.average} /></StatLine> : null}
          </dl>
        </Section>

        {crowd ? (
          <Section
            title="Crowd Data"
            icon={<Users aria-hidden className="h-3.5 w-3.5" />}
            aside={<span className="text-xs text-ink-faint">{`(${formatNumber(crowd.numReports)} reports)`}</span>}
          >
            <dl className="divide-y divide-edge/60">
              <StatLine label="Crowd Avg"><Money copper={crowd.avgPrice} /></StatLine>
              <StatLine label="Crowd Range">
                <Money copper={crowd.minPrice} />
                {" - "}
                <Money copper={crowd.maxPrice} />
              </StatLine>
            </dl>
            {difference !== undefined ? (
              <p
                className={`mt-2 rounded-md px-2.5 py-1.5 text-sm ${
                  difference > 5 ? "bg-accent/10 text-accent" : difference < -5 ? "bg-good/10 text-good" : "bg-panel-raised text-ink-muted"
                }`}
              >
                {crowdVerdict(difference)}
              </p>
            ) : null}
          </Section>
        ) : null}

        <Section title="Details">
          <dl className="divide-y divide-edge/60">
            <StatLine label="Category">{row.category}</StatLine>
            <StatLine label="Data Source">{item.source || "Auctionator"}</StatLine>
            <StatLine label="Last Updated">{lastUpdated(item.lastUpdate)}</StatLine>
            <StatLine label="Item ID"><span className="tabular-nums">{row.id}</span></StatLine>
          </dl>
        </Section>

        <button
          type="button"
          onClick={() => onAsk(row.name)}
          className="flex items-center justify-center gap-2 rounded-lg border border-accent/50 bg-accent/10 px-3 py-2 text-sm font-medium text-accent transition-colors hover:bg-accent hover:text-accent-ink"
        >
          <MessageSquarePlus aria-hidden className="h-4 w-4" />
          {`Ask about ${row.name}...`}
        </button>
      </div>
    </div>
  );
}
