import { Brush, CartesianGrid, Line, LineChart, ResponsiveContainer, Tooltip, XAxis, YAxis } from "recharts";
import { useChartColors } from "@/components/chartTheme";
import { formatMoneyCompact } from "@/lib/format";
import { shortWeekday, type HistoryPoint } from "./market";

interface PriceChartProps {
  points: readonly HistoryPoint[];
  /** The whole history with a brush to zoom; otherwise the last seven entries by weekday. */
  full: boolean;
}

const WEEK = 7;
/** The brush opens on the last month of a long history. */
const INITIAL_ZOOM = 30;

/** Axis labels: gold from one gold up (one decimal under 100g, so close ticks differ), the compact form below. */
function axisMoney(copper: number): string {
  if (copper < 10000) return formatMoneyCompact(copper);
  const gold = copper / 10000;
  return gold < 100 ? `${Number(gold.toFixed(1))}g` : `${Math.round(gold).toLocaleString("en-US")}g`;
}

function shortDate(date: string): string {
  return date.length >= 10 ? date.slice(5) : date;
}

export default function PriceChart({ points, full }: PriceChartProps) {
  const colors = useChartColors();
  const shown = full ? points : points.slice(-WEEK);
  const data = shown.map((p) => ({ ...p, label: full ? shortDate(p.date) : shortWeekday(p.date) }));
  const zoomable = full && data.length > 2;

  return (
    <ResponsiveContainer width="100%" height={full ? 220 : 150}>
      <LineChart data={data} margin={{ top: 8, right: 12, bottom: 0, left: 0 }}>
        <CartesianGrid stroke={colors.edge} strokeDasharray="3 3" vertical={false} />
        <XAxis dataKey="label" stroke={colors.inkFaint} tick={{ fontSize: 11, fill: colors.inkMuted }} tickLine={false} minTickGap={12} />
        <YAxis
          width={52}
          stroke={colors.inkFaint}
          tick={{ fontSize: 11, fill: colors.inkMuted }}
          tickLine={false}
          tickFormatter={(v: number) => axisMoney(v)}
          domain={["auto", "auto"]}
        />
        <Tooltip
          contentStyle={{ background: colors.panelRaised, border: `1px solid ${colors.edge}`, borderRadius: 8, color: colors.ink, fontSize: 12 }}
          labelStyle={{ color: colors.inkMuted }}
          labelFormatter={(_label, payload) => (payload?.[0]?.payload as HistoryPoint | undefined)?.date ?? ""}
          formatter={(value) => [formatMoneyCompact(Number(value)), "Price"]}
        />
        <Line
          type="monotone"
          dataKey="price"
          stroke={colors.accent}
          strokeWidth={2}
          dot={data.length <= 31 ? { r: 3, fill: colors.accent, strokeWidth: 0 } : false}
          activeDot={{ r: 5 }}
          isAnimationActive={false}
        />
        {zoomable ? (
          <Brush
            dataKey="label"
            height={22}
            travellerWidth={8}
            stroke={colors.accent}
            fill={colors.panel}
            startIndex={Math.max(0, data.length - INITIAL_ZOOM)}
            tickFormatter={() => ""}
          />
        ) : null}
      </LineChart>
    </ResponsiveContainer>
  );
}
