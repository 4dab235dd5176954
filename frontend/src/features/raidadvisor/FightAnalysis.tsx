import { useMemo, useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { Bar, BarChart, CartesianGrid, ResponsiveContainer, Tooltip, XAxis, YAxis } from "recharts";
import { ArrowLeft, ExternalLink as LinkIcon, Skull, Trophy } from "lucide-react";
import { errorText } from "@/bridge";
import { queries } from "@/state/queries";
import { useChartColors } from "@/components/chartTheme";
import { ExternalLink } from "@/components/ItemLink";
import { LoadingState } from "@/components/Spinner";
import { formatAmount, formatDuration, reportURL } from "./raid";
import { FIGHT_TABS, fightEntries, fightInfo, isPlayer, topAbilities, type FightEntry, type FightTab } from "./wcl";

interface FightAnalysisProps {
  code: string;
  fightId: number;
  characterName: string;
  onBack: () => void;
}

function wipeText(percentage: number | null): string {
  if (percentage === null) return "Wipe";
  return `${Number(percentage.toFixed(1))}% wipe`;
}

export function FightAnalysis({ code, fightId, characterName, onBack }: FightAnalysisProps) {
  const summary = useQuery(queries.wclFightSummary(code, fightId, characterName));
  const [tab, setTab] = useState<FightTab>("damageDone");
  const [chosen, setChosen] = useState<string | null>(null);
  const entries = useMemo(() => fightEntries(summary.data, tab), [summary.data, tab]);
  const fight = useMemo(() => fightInfo(summary.data, fightId), [summary.data, fightId]);

  const goBack = (
    <button type="button" onClick={onBack} className="mt-2 inline-flex items-center gap-1 rounded-md border border-edge px-3 py-1.5 text-sm text-ink hover:border-accent">
      <ArrowLeft aria-hidden className="h-4 w-4" />
      Go Back
    </button>
  );

  if (summary.isPending) return <LoadingState text="Loading fight analysis..." />;
  if (summary.isError) {
    return (
      <div role="alert" className="flex flex-col items-center gap-2 p-8 text-center">
        <p className="font-display text-lg text-ink">Failed to load fight data</p>
        <p className="max-w-md break-words text-sm text-ink-muted">{errorText(summary.error)}</p>
        {goBack}
      </div>
    );
  }
  if (!fight) {
    return (
      <div className="flex flex-col items-center gap-2 p-8 text-center">
        <p className="text-sm text-ink-muted">No report data available</p>
        {goBack}
      </div>
    );
  }

  const total = entries.reduce((sum, e) => sum + e.total, 0);
  const own = entries.find((e) => isPlayer(e, summary.data, characterName));
  const focus = (chosen !== null ? entries.find((e) => e.name === chosen) : undefined) ?? own;

  return (
    <div className="flex flex-col gap-4">
      <header className="flex flex-wrap items-center justify-between gap-3 rounded-xl border border-edge bg-gradient-to-br from-accent/10 to-transparent p-4">
        <div className="min-w-0">
          <h2 className="truncate font-display text-2xl text-ink">{fight.name}</h2>
          <p className="mt-1 flex items-center gap-3 text-sm text-ink-muted">
            <span className="tabular-nums">{formatDuration(fight.duration)}</span>
            {fight.kill ? (
              <span className="inline-flex items-center gap-1 font-semibold text-good">
                <Trophy aria-hidden className="h-3.5 w-3.5" />
                Kill
              </span>
            ) : (
              <span className="inline-flex items-center gap-1 font-semibold text-bad">
                <Skull aria-hidden className="h-3.5 w-3.5" />
                {wipeText(fight.bossPercentage)}
              </span>
            )}
          </p>
        </div>
        <div className="flex items-center gap-2">
          <ExternalLink href={reportURL(code, fightId)} className="inline-flex items-center gap-1 rounded-md border border-edge px-3 py-1.5 text-sm text-accent hover:border-accent">
            View on WCL
            <LinkIcon aria-hidden className="h-3.5 w-3.5" />
          </ExternalLink>
          <button type="button" onClick={onBack} className="inline-flex items-center gap-1 rounded-md border border-edge px-3 py-1.5 text-sm text-ink hover:border-accent">
            <ArrowLeft aria-hidden className="h-4 w-4" />
            Back to Overview
          </button>
        </div>
      </header>

      <div role="tablist" aria-label="Fight data" className="flex flex-wrap gap-1 border-b border-edge">
        {FIGHT_TABS.map((t) => (
          <button
            key={t.key}
            type="button"
            role="tab"
            aria-selected={tab === t.key}
            onClick={() => {
              setTab(t.key);
              setChosen(null);
            }}
            className={`-mb-px border-b-2 px-3 py-1.5 text-sm transition-colors ${
              tab === t.key ? "border-accent font-medium text-accent" : "border-transparent text-ink-muted hover:text-ink"
            }`}
          >
            {t.label}
          </button>
        ))}
      </div>

      <div className="grid gap-4 2xl:grid-cols-2">
        <section className="overflow-hidden rounded-xl border border-edge bg-panel" role="tabpanel">
          {entries.length === 0 ? (
            <p className="p-6 text-center text-sm text-ink-faint">No report data available</p>
          ) : (
            <table className="w-full text-sm">
              <thead className="text-[11px] uppercase tracking-wide text-ink-faint">
                <tr className="border-b border-edge">
                  <th scope="col" className="w-8 px-3 py-1.5 text-right font-medium">#</th>
                  <th scope="col" className="px-3 py-1.5 text-left font-medium">Name</th>
                  <th scope="col" className="px-3 py-1.5 text-right font-medium">{tab === "deaths" ? "Time" : "Amount"}</th>
                  <th scope="col" className="px-3 py-1.5 text-right font-medium">{tab === "deaths" ? "Killing Blow" : "%"}</th>
                </tr>
              </thead>
              <tbody>
                {entries.map((entry, i) => (
                  <EntryRow
                    key={`${entry.id}-${entry.name}-${i}`}
                    rank={i + 1}
                    entry={entry}
                    total={total}
                    deaths={tab === "deaths"}
                    mine={entry === own}
                    selected={entry === focus}
                    onSelect={() => setChosen(entry.name)}
                  />
                ))}
              </tbody>
            </table>
          )}
        </section>
        <AbilityBreakdown entry={tab === "deaths" ? undefined : focus} />
      </div>
    </div>
  );
}

function EntryRow(props: { rank: number; entry: FightEntry; total: number; deaths: boolean; mine: boolean; selected: boolean; onSelect: () => void }) {
  const { rank, entry, total, deaths, mine, selected, onSelect } = props;
  return (
    <tr
      tabIndex={0}
      aria-selected={selected}
      onClick={onSelect}
      onKeyDown={(e) => e.key === "Enter" && onSelect()}
      className={`cursor-pointer border-b border-edge/40 last:border-b-0 ${selected ? "bg-accent/10" : "hover:bg-panel-raised"}`}
    >
      <td className="px-3 py-1.5 text-right tabular-nums text-ink-faint">{rank}</td>
      <td className="px-3 py-1.5">
        <span className={mine ? "font-semibold text-accent" : "text-ink"}>{entry.name}</span>
        {mine ? <span className="ml-1.5 rounded bg-accent/20 px-1 text-[10px] uppercase text-accent">you</span> : null}
        {entry.type ? <span className="ml-1.5 text-[11px] text-ink-faint">{entry.type}</span> : null}
      </td>
      {deaths ? (
        <>
          <td className="px-3 py-1.5 text-right tabular-nums">{formatDuration(entry.deathTime)}</td>
          <td className="max-w-40 truncate px-3 py-1.5 text-right text-ink-muted">{entry.killingBlow || "—"}</td>
        </>
      ) : (
        <>
          <td className="px-3 py-1.5 text-right tabular-nums">{formatAmount(entry.total)}</td>
          <td className="px-3 py-1.5 text-right tabular-nums text-ink-muted">{total > 0 ? `${((entry.total / total) * 100).toFixed(1)}%` : "—"}</td>
        </>
      )}
    </tr>
  );
}

function AbilityBreakdown({ entry }: { entry: FightEntry | undefined }) {
  const colors = useChartColors();
  if (!entry) {
    return <p className="flex items-center justify-center rounded-xl border border-dashed border-edge p-6 text-sm text-ink-faint">Select a player to view ability breakdown</p>;
  }
  const abilities = topAbilities(entry);
  return (
    <section className="rounded-xl border border-edge bg-panel p-4">
      <h3 className="mb-2 font-display text-sm text-accent">{`${entry.name} - Ability Breakdown`}</h3>
      {abilities.length === 0 ? (
        <p className="py-4 text-center text-sm text-ink-faint">No ability data for this player</p>
      ) : (
        <>
          <ResponsiveContainer width="100%" height={Math.max(120, abilities.length * 26)}>
            <BarChart data={abilities} layout="vertical" margin={{ top: 0, right: 12, bottom: 0, left: 0 }}>
              <CartesianGrid stroke={colors.edge} strokeDasharray="3 3" horizontal={false} />
              <XAxis type="number" stroke={colors.inkFaint} tick={{ fontSize: 11, fill: colors.inkMuted }} tickFormatter={(v: number) => formatAmount(v)} />
              <YAxis type="category" dataKey="name" width={120} stroke={colors.inkFaint} tick={{ fontSize: 11, fill: colors.inkMuted }} tickLine={false} />
              <Tooltip
                cursor={{ fill: colors.panelRaised }}
                contentStyle={{ background: colors.panelRaised, border: `1px solid ${colors.edge}`, borderRadius: 8, color: colors.ink, fontSize: 12 }}
                formatter={(value) => [formatAmount(Number(value)), "Amount"]}
              />
              <Bar dataKey="total" fill={colors.accent} radius={[0, 4, 4, 0]} isAnimationActive={false} />
            </BarChart>
          </ResponsiveContainer>
          <table className="mt-2 w-full text-sm">
            <thead className="text-[11px] uppercase tracking-wide text-ink-faint">
              <tr className="border-b border-edge">
                <th scope="col" className="py-1 text-left font-medium">Ability</th>
                <th scope="col" className="py-1 text-right font-medium">Amount</th>
                <th scope="col" className="py-1 text-right font-medium">%</th>
              </tr>
            </thead>
            <tbody>
              {abilities.map((a) => (
                <tr key={a.name} className="border-b border-edge/40 last:border-b-0">
                  <td className="max-w-48 truncate py-1">{a.name}</td>
                  <td className="py-1 text-right tabular-nums">{formatAmount(a.total)}</td>
                  <td className="py-1 text-right tabular-nums text-ink-muted">{`${a.percent.toFixed(1)}%`}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </>
      )}
    </section>
  );
}
