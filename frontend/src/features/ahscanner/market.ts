// The AH Scanner's rules over one scan: price change and signal, the crowd
// comparison, the insight texts and the list's rows with their sort keys.
import type { AHItem, CrowdPriceItem } from "@/bridge";

export type Signal = "buy" | "sell" | "hold" | null;
export type SortKey = "name" | "price" | "crowd" | "change" | "signal";
export type SortDirection = "asc" | "desc";

/** The history price under the smallest date key, or undefined without history. */
export function oldestPrice(history: Record<string, number> | undefined | null): number | undefined {
  let oldestKey: string | undefined;
  for (const key in history ?? {}) if (oldestKey === undefined || key < oldestKey) oldestKey = key;
  return oldestKey === undefined ? undefined : history![oldestKey];
}

/** Percentage change of the current price against the oldest one; 0 when either is missing or the oldest is 0. */
export function priceChange(current: number | undefined, oldest: number | undefined): number {
  if (!current || !oldest) return 0;
  return ((current - oldest) / oldest) * 100;
}

/** Below −10 % buy, above 10 % sell, under 3 % either way nothing, otherwise hold. */
export function signalFor(change: number): Signal {
  if (change < -10) return "buy";
  if (change > 10) return "sell";
  if (Math.abs(change) < 3) return null;
  return "hold";
}

/** The text of a signal: the scan's own ("HOT", "CRAFT") wins over the computed one; "—" for none. */
export function signalLabel(computed: Signal, given?: string | null): string {
  if (given && given.trim()) return given.trim().toUpperCase();
  return computed ? computed.toUpperCase() : "—";
}

const SIGNAL_RANK: Readonly<Record<string, number>> = { HOT: 5, SELL: 4, BUY: 3, CRAFT: 2, HOLD: 1 };

export function signalRank(label: string): number {
  return SIGNAL_RANK[label] ?? 0;
}

/** "▲ 12%", "▼ 8%", or "─" for no change. */
export function changeLabel(change: number): string {
  if (change === 0) return "─";
  return `${change > 0 ? "▲" : "▼"} ${Math.round(Math.abs(change))}%`;
}

/** Own price against the crowd's average, in percent; undefined when the crowd has no usable average. */
export function crowdDifference(current: number, crowd: CrowdPriceItem | undefined): number | undefined {
  if (!crowd || !crowd.avgPrice || !current) return undefined;
  return ((current - crowd.avgPrice) / crowd.avgPrice) * 100;
}

export interface CrowdMark {
  symbol: "▲" | "▼" | "─";
  tooltip?: string;
}

/** More than 10 % above or below the crowd average is marked; anything else is level. */
export function crowdMark(difference: number | undefined): CrowdMark {
  if (difference === undefined) return { symbol: "─" };
  const whole = Math.round(Math.abs(difference));
  if (difference > 10) return { symbol: "▲", tooltip: `${whole}% above crowd avg` };
  if (difference < -10) return { symbol: "▼", tooltip: `${whole}% below crowd avg` };
  return { symbol: "─" };
}

export interface Insight {
  lead: string;
  action: string;
  tail: string;
}

/** The "AI Insight" of the detail: lead text, the advised action and the rest of the sentence. */
export function aiInsight(change: number): Insight {
  const whole = Math.round(Math.abs(change));
  if (change < -5) return { lead: `Price dropped ${whole}% this week. `, action: "Consider buying", tail: " if you expect demand to increase." };
  if (change > 5) return { lead: `Price increased ${whole}% this week. `, action: "Consider selling", tail: " before the market corrects." };
  return { lead: "Price is stable. ", action: "Hold", tail: " for now and watch for market changes." };
}

export function insightText(insight: Insight): string {
  return insight.lead + insight.action + insight.tail;
}

/** The crowd verdict of the detail: more than 5 % either way advises selling or buying. */
export function crowdVerdict(difference: number): string {
  const whole = Math.round(Math.abs(difference));
  if (difference > 5) return `Your AH is ${whole}% higher than crowd average. Good time to SELL!`;
  if (difference < -5) return `Your AH is ${whole}% lower than crowd average. Good time to BUY!`;
  return "Price is within normal range of crowd average.";
}

export interface HistoryPoint {
  date: string;
  price: number;
}

/** The whole history, oldest date first. */
export function historyPoints(history: Record<string, number> | undefined | null): HistoryPoint[] {
  return Object.entries(history ?? {})
    .map(([date, price]) => ({ date, price }))
    .sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : 0));
}

export interface MarketStats {
  current: number;
  start?: number;
  high?: number;
  low?: number;
  average?: number;
}

/** "Market Stats": the start is the oldest price; high, low and the rounded mean need two points. */
export function marketStats(current: number, week: HistoryPoint[], oldest: number | undefined): MarketStats {
  const stats: MarketStats = { current };
  if (oldest) stats.start = oldest;
  if (week.length >= 2) {
    const prices = week.map((p) => p.price);
    stats.high = Math.max(...prices);
    stats.low = Math.min(...prices);
    stats.average = Math.round(prices.reduce((sum, p) => sum + p, 0) / prices.length);
  }
  return stats;
}

const WEEKDAYS = ["Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"];

/** The short weekday of a YYYY-MM-DD date, taken as a calendar day. */
export function shortWeekday(date: string): string {
  const [y, m, d] = date.split("-").map(Number);
  if (!y || !m || !d) return date;
  return WEEKDAYS[new Date(Date.UTC(y, m - 1, d)).getUTCDay()] ?? date;
}

export const OTHER_CATEGORY = "Other";

/** One list row, computed once per scan; the sort keys are plain numbers and lower-cased text. */
export interface MarketRow {
  item: AHItem;
  id: number;
  name: string;
  nameKey: string;
  category: string;
  price: number;
  oldest: number | undefined;
  change: number;
  signal: string;
  signalRank: number;
  /** Place in the name order of the scan, so sorts compare numbers only. */
  nameRank: number;
}

export function marketRow(item: AHItem): MarketRow {
  const oldest = oldestPrice(item.history);
  const change = priceChange(item.currentPrice, oldest);
  const signal = signalLabel(signalFor(change), item.signal);
  const name = item.name.trim();
  return {
    item,
    id: item.itemId,
    name,
    nameKey: name.toLowerCase(),
    category: item.category?.trim() || OTHER_CATEGORY,
    price: item.currentPrice ?? 0,
    oldest,
    change,
    signal,
    signalRank: signalRank(signal),
    nameRank: 0,
  };
}

/** The scan's items with a non-blank name, as rows. */
export function marketRows(items: Record<string, AHItem> | undefined | null): MarketRow[] {
  const rows: MarketRow[] = [];
  for (const key in items ?? {}) {
    const item = items![key]!;
    if (item && typeof item.name === "string" && item.name.trim()) rows.push(marketRow(item));
  }
  const byName = [...rows].sort((a, b) => (a.nameKey < b.nameKey ? -1 : a.nameKey > b.nameKey ? 1 : a.id - b.id));
  byName.forEach((row, rank) => (row.nameRank = rank));
  return rows;
}

/** "All" followed by the sorted distinct categories. */
export function categories(rows: readonly MarketRow[]): string[] {
  return ["All", ...[...new Set(rows.map((r) => r.category))].sort()];
}

export function crowdIndex(items: readonly CrowdPriceItem[] | undefined | null): Map<number, CrowdPriceItem> {
  return new Map((items ?? []).map((c) => [c.itemId, c]));
}

type KeyOf = (row: MarketRow, crowd: ReadonlyMap<number, number>) => number;

const SORT_KEYS: Record<SortKey, KeyOf> = {
  name: (r) => r.nameRank,
  price: (r) => r.price,
  crowd: (r, crowd) => crowd.get(r.id) ?? Number.NEGATIVE_INFINITY,
  change: (r) => r.change,
  signal: (r) => r.signalRank,
};

/**
 * Rows in the order of one column. Keys are read once per row and compared as
 * numbers; ties fall back to the name order.
 */
export function sortRows(
  rows: readonly MarketRow[],
  key: SortKey,
  direction: SortDirection,
  crowdDifferences: ReadonlyMap<number, number> = new Map(),
): MarketRow[] {
  const keyOf = SORT_KEYS[key];
  const keyed = rows.map((row) => ({ row, key: keyOf(row, crowdDifferences) }));
  const sign = direction === "asc" ? 1 : -1;
  keyed.sort((a, b) => (a.key - b.key) * sign || a.row.nameRank - b.row.nameRank);
  return keyed.map((k) => k.row);
}

/** Case-insensitive name match and category; the order of `rows` is kept. */
export function filterRows(rows: readonly MarketRow[], search: string, category: string): MarketRow[] {
  const needle = search.trim().toLowerCase();
  const anyCategory = category === "All";
  if (!needle && anyCategory) return rows as MarketRow[];
  return rows.filter((r) => (anyCategory || r.category === category) && (!needle || r.nameKey.includes(needle)));
}

/** A header clicked: a new column sorts descending first, the same column flips. */
export function nextSort(current: { key: SortKey; direction: SortDirection }, clicked: SortKey) {
  if (current.key !== clicked) return { key: clicked, direction: "desc" as SortDirection };
  return { key: clicked, direction: (current.direction === "desc" ? "asc" : "desc") as SortDirection };
}
