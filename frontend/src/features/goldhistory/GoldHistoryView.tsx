import { useMemo, useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { Area, AreaChart, CartesianGrid, ResponsiveContainer, Tooltip, XAxis, YAxis } from "recharts";
import { LineChart as ChartIcon, TrendingDown, TrendingUp } from "lucide-react";
import { errorText } from "@/bridge";
import { queries } from "@/state/queries";
import { useChartColors } from "@/components/chartTheme";
import { ErrorState } from "@/components/ErrorState";
import { LoadingState } from "@/components/Spinner";
import { formatGoldSilver } from "@/lib/format";
import { GOLD_RANGES, goldChange, goldChangeText, goldChartPoints, type GoldChartPoint } from "./goldChange";

const tooltipDate = new Intl.DateTimeFormat("en-US", { weekday: "short", month: "short", day: "numeric", hour: "numeric", minute: "2-digit" });

export default function GoldHistoryView() {
  const [days, setDays] = useState<number>(GOLD_RANGES[0].days);
  const history = useQuery(queries.goldHistory(days));
  const points = useMemo(() => goldChartPoints(history.data), [history.data]);
  const change = goldChange(history.data);

  return (
    <div className="mx-auto flex h-full w-full max-w-6xl flex-col gap-4 p-6">
      <header className="flex flex-wrap items-center justify-between gap-3">
        <h1 className="font-display text-2xl text-ink">Gold History</h1>
        <label className="flex items-center gap-2 text-sm text-ink-muted">
          <span className="sr-only">Range</span>
          <select
            value={days}
            onChange={(e) => setDays(Number(e.target.value))}
            className="rounded-md border border-edge bg-panel px-3 py-1.5 text-sm text-ink focus:border-accent focus:outline-none"
          >
            {GOLD_RANGES.map((range) => (
              <option key={range.days} value={range.days}>
                {range.label}
              </option>
            ))}
          </select>
        </label>
      </header>

      {history.isPending ? (
        <LoadingState text="Loading..." />
      ) : history.isError ? (
        <ErrorState title="Gold history could not be read" message={errorText(history.error)} onRetry={() => void history.refetch()} />
      ) : points.length === 0 ? (
        <div className="flex flex-1 flex-col items-center justify-center gap-2 rounded-xl border border-edge bg-panel p-10 text-center">
          <ChartIcon aria-hidden className="h-10 w-10 text-ink-faint" />
          <p className="font-display text-lg text-ink">No gold history yet</p>
          <p className="text-sm text-ink-muted">Data will appear as you log in and out of WoW</p>
        </div>
      ) : (
        <section className="flex min-h-[22rem] flex-1 flex-col rounded-xl border border-edge bg-panel p-4">
          {change ? (
            <p className="mb-3 flex items-center gap-2 text-sm">
              <span className="text-ink-muted">Change:</span>
              <span
                className={`inline-flex items-center gap-1 font-semibold tabular-nums ${
                  change.difference > 0 ? "text-good" : change.difference < 0 ? "text-bad" : "text-ink"
                }`}
              >
                {change.difference > 0 ? <TrendingUp aria-hidden className="h-4 w-4" /> : null}
                {change.difference < 0 ? <TrendingDown aria-hidden className="h-4 w-4" /> : null}
                {goldChangeText(change)}
              </span>
            </p>
          ) : null}
          <div className="min-h-0 flex-1">
            <GoldChart points={points} />
          </div>
        </section>
      )}
    </div>
  );
}

function GoldChart({ points }: { points: GoldChartPoint[] }) {
  const colors = useChartColors();
  return (
    <ResponsiveContainer width="100%" height="100%" minHeight={280}>
      <AreaChart data={points} margin={{ top: 8, right: 16, bottom: 0, left: 8 }}>
        <defs>
          <linearGradient id="gold-fill" x1="0" y1="0" x2="0" y2="1">
            <stop offset="0%" stopColor={colors.accent} stopOpacity={0.35} />
            <stop offset="100%" stopColor={colors.accent} stopOpacity={0} />
          </linearGradient>
        </defs>
        <CartesianGrid stroke={colors.edge} strokeDasharray="3 3" vertical={false} />
        <XAxis dataKey="label" stroke={colors.inkFaint} tick={{ fontSize: 12, fill: colors.inkMuted }} tickLine={false} minTickGap={16} />
        <YAxis
          stroke={colors.inkFaint}
          tick={{ fontSize: 12, fill: colors.inkMuted }}
          tickLine={false}
          width={72}
          tickFormatter={(v: number) => `${Math.round(v).toLocaleString("en-US")}g`}
          domain={["auto", "auto"]}
        />
        <Tooltip
          contentStyle={{ background: colors.panelRaised, border: `1px solid ${colors.edge}`, borderRadius: 8, color: colors.ink, fontSize: 12 }}
          labelStyle={{ color: colors.inkMuted }}
          labelFormatter={(_label, payload) => {
            const point = payload?.[0]?.payload as GoldChartPoint | undefined;
            return point ? tooltipDate.format(new Date(point.timestamp * 1000)) : "";
          }}
          formatter={(_value, _name, item) => [formatGoldSilver((item.payload as GoldChartPoint).copper), "Gold"]}
        />
        <Area
          type="monotone"
          dataKey="gold"
          stroke={colors.accent}
          strokeWidth={2}
          fill="url(#gold-fill)"
          dot={points.length <= 31 ? { r: 3, fill: colors.accent, strokeWidth: 0 } : false}
          activeDot={{ r: 5 }}
          isAnimationActive={false}
        />
      </AreaChart>
    </ResponsiveContainer>
  );
}
