import { useMemo, useState } from "react";
import { CartesianGrid, Line, LineChart, ReferenceLine, ResponsiveContainer, Tooltip, XAxis, YAxis } from "recharts";
import { ArrowLeft, ExternalLink as LinkIcon, MessageSquarePlus } from "lucide-react";
import { useChartColors } from "@/components/chartTheme";
import { ExternalLink } from "@/components/ItemLink";
import { formatAmount, formatDuration, formatKillDate, formatPercentile, parseColor, reportURL, type Metric } from "./raid";
import { ParseText } from "./ParseColor";
import type { EncounterDetail, EncounterParse, Kill } from "./wcl";

type KillSort = "date" | "guild" | "amount" | "percentile" | "historical" | "duration";

interface EncounterViewProps {
  parse: EncounterParse;
  zoneName: string;
  detail: EncounterDetail;
  characterName: string;
  specAndClass: string;
  metric: Metric;
  onBack: () => void;
  onOpenKill: (kill: Kill) => void;
  onAsk: (question: string) => void;
}

const KILL_KEYS: Record<KillSort, (k: Kill) => number | string> = {
  date: (k) => k.date ?? 0,
  guild: (k) => k.guild.toLowerCase(),
  amount: (k) => k.amount ?? -1,
  percentile: (k) => k.percentile ?? -1,
  historical: (k) => k.historicalPercentile ?? -1,
  duration: (k) => k.duration ?? Number.MAX_SAFE_INTEGER,
};

function Card({ label, value }: { label: string; value: string }) {
  return (
    <div className="rounded-lg border border-edge bg-panel p-3">
      <p className="text-[11px] uppercase tracking-wider text-ink-faint">{label}</p>
      <p className="mt-1 text-xl font-semibold tabular-nums text-ink">{value}</p>
    </div>
  );
}

export function EncounterView(props: EncounterViewProps) {
  const { parse, zoneName, detail, characterName, specAndClass, metric, onBack, onOpenKill, onAsk } = props;
  const label = metric.toUpperCase();
  const [sort, setSort] = useState<{ key: KillSort; direction: "asc" | "desc" }>({ key: "date", direction: "desc" });
  const best = detail.bestPercentile ?? parse.percentile;

  const kills = useMemo(() => {
    const keyOf = KILL_KEYS[sort.key];
    const sign = sort.direction === "asc" ? 1 : -1;
    return [...detail.kills].sort((a, b) => {
      const x = keyOf(a);
      const y = keyOf(b);
      return x < y ? -sign : x > y ? sign : 0;
    });
  }, [detail.kills, sort]);

  const header = (key: KillSort, text: string, align = "text-left") => {
    const active = sort.key === key;
    return (
      <th scope="col" aria-sort={active ? (sort.direction === "desc" ? "descending" : "ascending") : "none"} className={`px-2 py-1.5 font-medium ${align}`}>
        <button
          type="button"
          onClick={() => setSort((s) => (s.key === key ? { key, direction: s.direction === "desc" ? "asc" : "desc" } : { key, direction: "desc" }))}
          className={`uppercase tracking-wide hover:text-ink ${active ? "text-accent" : ""}`}
        >
          {text + (active ? (sort.direction === "desc" ? " ↓" : " ↑") : "")}
        </button>
      </th>
    );
  };

  return (
    <div className="flex flex-col gap-4">
      <button type="button" onClick={onBack} className="inline-flex w-fit items-center gap-1 text-sm text-ink-muted hover:text-accent">
        <ArrowLeft aria-hidden className="h-4 w-4" />
        All parses
      </button>

      <header className="flex flex-wrap items-center justify-between gap-4 rounded-xl border border-edge bg-gradient-to-br from-accent/10 to-transparent p-4">
        <div className="min-w-0">
          <h2 className="truncate font-display text-2xl text-ink">{parse.name}</h2>
          <p className="text-sm text-ink-muted">{zoneName}</p>
          <p className="mt-1 text-xs text-ink-faint">{`${characterName} · ${specAndClass} · ${detail.totalKills} kills · ${label}`}</p>
        </div>
        <div className="text-right">
          <p className="font-display text-4xl font-semibold tabular-nums">
            <ParseText percentile={best}>{formatPercentile(best)}</ParseText>
          </p>
          <p className="text-[11px] uppercase tracking-wider text-ink-faint">Best Parse</p>
        </div>
      </header>

      <div className="grid grid-cols-2 gap-3 xl:grid-cols-4">
        <Card label={`Best ${label}`} value={formatAmount(detail.bestAmount)} />
        <Card label={`Median ${label}`} value={formatAmount(detail.medianAmount)} />
        <Card label="Total Kills" value={String(detail.totalKills)} />
        <Card label="Fastest Kill" value={formatDuration(detail.fastestKill)} />
      </div>

      {detail.kills.length === 0 ? (
        <p className="rounded-xl border border-edge bg-panel p-6 text-center text-sm text-ink-muted">No detailed kill data available</p>
      ) : (
        <>
          <section className="rounded-xl border border-edge bg-panel p-4">
            <h3 className="mb-2 font-display text-xs uppercase tracking-widest text-accent">Parse History</h3>
            <ParseHistoryChart kills={detail.kills} />
          </section>

          <section className="overflow-hidden rounded-xl border border-edge bg-panel">
            <h3 className="border-b border-edge px-4 py-2.5 font-display text-xs uppercase tracking-widest text-accent">{`All Kills (${detail.kills.length})`}</h3>
            <div className="overflow-x-auto">
              <table className="w-full text-sm">
                <thead className="text-[11px] text-ink-faint">
                  <tr className="border-b border-edge">
                    {header("date", "Date")}
                    {header("guild", "Guild")}
                    {header("amount", label, "text-right")}
                    {header("percentile", "Parse", "text-right")}
                    {header("historical", "Hist", "text-right")}
                    {header("duration", "Duration", "text-right")}
                    <th scope="col" className="px-2 py-1.5 text-right font-medium uppercase tracking-wide">
                      Details
                    </th>
                  </tr>
                </thead>
                <tbody>
                  {kills.map((kill, i) => {
                    const openable = !!kill.reportCode && kill.fightId !== null;
                    return (
                      <tr
                        key={`${kill.reportCode}-${kill.fightId}-${i}`}
                        onClick={openable ? () => onOpenKill(kill) : undefined}
                        onKeyDown={openable ? (e) => e.key === "Enter" && onOpenKill(kill) : undefined}
                        tabIndex={openable ? 0 : undefined}
                        title={openable ? "Open the fight analysis" : undefined}
                        className={`border-b border-edge/40 last:border-b-0 ${openable ? "cursor-pointer hover:bg-accent/5" : ""}`}
                      >
                        <td className="whitespace-nowrap px-2 py-1.5 text-ink-muted">{formatKillDate(kill.date)}</td>
                        <td className="max-w-40 truncate px-2 py-1.5">{kill.guild || "—"}</td>
                        <td className="px-2 py-1.5 text-right tabular-nums">{formatAmount(kill.amount)}</td>
                        <td className="px-2 py-1.5 text-right font-semibold tabular-nums">
                          <ParseText percentile={kill.percentile}>{formatPercentile(kill.percentile)}</ParseText>
                        </td>
                        <td
                          className="px-2 py-1.5 text-right tabular-nums text-ink-muted"
                          title={kill.historicalPercentile !== null ? `Historical: ${formatPercentile(kill.historicalPercentile)}% of ${kill.historicalTotal ?? 0} parses` : undefined}
                        >
                          {formatPercentile(kill.historicalPercentile)}
                        </td>
                        <td className="px-2 py-1.5 text-right tabular-nums text-ink-muted">{formatDuration(kill.duration)}</td>
                        <td className="px-2 py-1.5 text-right">
                          {kill.reportCode ? (
                            <span onClick={(e) => e.stopPropagation()}>
                              <ExternalLink href={reportURL(kill.reportCode, kill.fightId)} className="inline-flex items-center gap-1 whitespace-nowrap text-xs text-accent hover:underline">
                                View on WCL
                                <LinkIcon aria-hidden className="h-3 w-3" />
                              </ExternalLink>
                            </span>
                          ) : (
                            <span className="text-ink-faint">—</span>
                          )}
                        </td>
                      </tr>
                    );
                  })}
                </tbody>
              </table>
            </div>
          </section>
        </>
      )}

      <button
        type="button"
        onClick={() => onAsk(`How can I improve my ${label} on ${parse.name}?`)}
        className="flex items-center justify-center gap-2 rounded-lg border border-accent/50 bg-accent/10 px-3 py-2 text-sm font-medium text-accent hover:bg-accent hover:text-accent-ink"
      >
        <MessageSquarePlus aria-hidden className="h-4 w-4" />
        {`Ask how to improve on ${parse.name}`}
      </button>
    </div>
  );
}

function ParseHistoryChart({ kills }: { kills: Kill[] }) {
  const colors = useChartColors();
  const data = [...kills]
    .filter((k) => k.date !== null && k.percentile !== null)
    .sort((a, b) => (a.date ?? 0) - (b.date ?? 0))
    .map((k) => ({ date: formatKillDate(k.date), percentile: k.percentile }));
  return (
    <ResponsiveContainer width="100%" height={200}>
      <LineChart data={data} margin={{ top: 8, right: 12, bottom: 0, left: -16 }}>
        <CartesianGrid stroke={colors.edge} strokeDasharray="3 3" vertical={false} />
        <XAxis dataKey="date" stroke={colors.inkFaint} tick={{ fontSize: 11, fill: colors.inkMuted }} tickLine={false} minTickGap={12} />
        <YAxis domain={[0, 100]} ticks={[0, 25, 50, 75, 100]} stroke={colors.inkFaint} tick={{ fontSize: 11, fill: colors.inkMuted }} tickLine={false} />
        <ReferenceLine y={95} stroke={parseColor(95).color} strokeDasharray="4 4" strokeOpacity={0.6} />
        <ReferenceLine y={75} stroke={parseColor(75).color} strokeDasharray="4 4" strokeOpacity={0.6} />
        <ReferenceLine y={50} stroke={parseColor(50).color} strokeDasharray="4 4" strokeOpacity={0.6} />
        <Tooltip
          contentStyle={{ background: colors.panelRaised, border: `1px solid ${colors.edge}`, borderRadius: 8, color: colors.ink, fontSize: 12 }}
          labelStyle={{ color: colors.inkMuted }}
          formatter={(value) => [`${formatPercentile(Number(value))}`, "Parse"]}
        />
        <Line
          type="monotone"
          dataKey="percentile"
          stroke={colors.accent}
          strokeWidth={2}
          isAnimationActive={false}
          dot={(p: { cx?: number; cy?: number; payload?: { percentile: number }; index?: number }) => (
            <circle key={p.index} cx={p.cx} cy={p.cy} r={4} fill={parseColor(p.payload?.percentile).color} stroke={colors.panel} strokeWidth={1} />
          )}
        />
      </LineChart>
    </ResponsiveContainer>
  );
}
