// Market trends split into the largest rises and the largest falls, and the
// count the Overview calls "trending".
import type { MarketTrend } from "@/bridge";

export interface GainersAndLosers {
  gainers: MarketTrend[];
  losers: MarketTrend[];
}

/** The `limit` largest rises and the `limit` largest falls. */
export function gainersAndLosers(trends: readonly MarketTrend[] | null | undefined, limit: number): GainersAndLosers {
  const list = trends ?? [];
  return {
    gainers: list.filter((t) => t.changePercent > 0).sort((a, b) => b.changePercent - a.changePercent).slice(0, limit),
    losers: list.filter((t) => t.changePercent < 0).sort((a, b) => a.changePercent - b.changePercent).slice(0, limit),
  };
}

/** Trends that moved more than 10 % either way. */
export function trendingCount(trends: readonly MarketTrend[] | null | undefined): number {
  return (trends ?? []).filter((t) => Math.abs(t.changePercent) > 10).length;
}

/** "+12.3%" or "-4.0%". */
export function signedPercent(value: number): string {
  return `${value > 0 ? "+" : value < 0 ? "-" : ""}${Math.abs(value).toFixed(1)}%`;
}
