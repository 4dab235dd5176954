// The line under the AH Scanner's list: items shown, the scan's age and the crowd data's.
import type { CrowdPricesData } from "@/bridge";
import { formatRelativeTime } from "@/lib/format";

/** The aggregation time as Unix seconds; the service sends it as text, older answers as a number. */
export function aggregationSeconds(value: unknown): number | null {
  if (typeof value === "number" && value > 0) return value > 1e12 ? Math.floor(value / 1000) : value;
  if (typeof value === "string" && value.trim()) {
    const ms = Date.parse(value);
    return Number.isNaN(ms) ? null : Math.floor(ms / 1000);
  }
  return null;
}

export interface ScanFooter {
  count: string;
  scan: string;
  crowd: string | null;
}

export function scanFooter(count: number, scanTime: number, crowd: CrowdPricesData | null, nowMs = Date.now()): ScanFooter {
  const scan = `Your scan: ${scanTime > 0 ? formatRelativeTime(scanTime, nowMs, "just now") : "never"}`;
  let crowdText: string | null = null;
  if (crowd) {
    crowdText = ` · Crowd: ${crowd.itemCount ?? crowd.items?.length ?? 0} items`;
    const aggregated = aggregationSeconds(crowd.lastAggregation as unknown);
    if (aggregated !== null) crowdText += `, ${formatRelativeTime(aggregated, nowMs, "just now")}`;
  }
  return { count: `${count} items`, scan, crowd: crowdText };
}
