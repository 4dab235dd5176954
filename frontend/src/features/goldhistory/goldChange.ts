import type { GoldSnapshot } from "@/bridge";

export interface GoldChange {
  /** Copper, last point minus first. */
  difference: number;
  /** Of the first point; 0 when the first is 0. */
  percent: number;
}

/** The change over the range; none with fewer than two points. */
export function goldChange(points: readonly GoldSnapshot[] | null | undefined): GoldChange | null {
  if (!points || points.length < 2) return null;
  const first = points[0]!.gold;
  const difference = points[points.length - 1]!.gold - first;
  return { difference, percent: first === 0 ? 0 : (difference / first) * 100 };
}

const thousands = new Intl.NumberFormat("en-US", { maximumFractionDigits: 0 });

/** "+1,234g (+5.2%)" or "-56g (-0.3%)": whole gold of the difference, percentage with one decimal. */
export function goldChangeText(change: GoldChange): string {
  const sign = change.difference > 0 ? "+" : change.difference < 0 ? "-" : "";
  const gold = Math.floor(Math.abs(change.difference) / 10000);
  const pctSign = change.percent > 0 ? "+" : change.percent < 0 ? "-" : "";
  return `${sign}${thousands.format(gold)}g (${pctSign}${Math.abs(change.percent).toFixed(1)}%)`;
}

export interface GoldChartPoint {
  timestamp: number;
  label: string;
  gold: number;
  copper: number;
}

const localDate = new Intl.DateTimeFormat("en-US", { month: "short", day: "numeric" });

const localDateAndTime = new Intl.DateTimeFormat("en-US", { month: "short", day: "numeric", hour: "2-digit", minute: "2-digit", hour12: false });

/**
 * Chart points: gold (copper ÷ 10000) by local date. Several snapshots of one
 * day (a player logging in and out) would all read the same date on the axis,
 * so then the labels carry the time as well.
 */
export function goldChartPoints(points: readonly GoldSnapshot[] | null | undefined): GoldChartPoint[] {
  const list = points ?? [];
  const dates = list.map((p) => localDate.format(new Date(p.timestamp * 1000)));
  const sameDayTwice = dates.some((date, i) => i > 0 && date === dates[i - 1]);
  return list.map((p, i) => ({
    timestamp: p.timestamp,
    label: sameDayTwice ? localDateAndTime.format(new Date(p.timestamp * 1000)) : dates[i]!,
    gold: p.gold / 10000,
    copper: p.gold,
  }));
}

export const GOLD_RANGES = [
  { days: 7, label: "Last 7 days" },
  { days: 14, label: "Last 14 days" },
  { days: 30, label: "Last 30 days" },
  { days: 90, label: "Last 90 days" },
] as const;
