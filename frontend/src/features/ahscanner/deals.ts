// Deals: items whose current price is well below their own recent level. The
// level is the median of the item's history, so one odd scan does not move it.
import type { CrowdPriceItem } from "@/bridge";
import type { MarketRow } from "./market";

/** Fewer history points than this say too little about an item's level. */
export const MIN_HISTORY_POINTS = 3;
/** "Well below": at least a fifth under the item's usual price, twice the buy signal's line. */
export const MIN_DISCOUNT_PERCENT = 20;

export interface Deal {
  row: MarketRow;
  median: number;
  /** How far the current price lies below the median, in percent. */
  discount: number;
  low: number;
  high: number;
  points: number;
  crowdAverage?: number;
  /** How far the current price lies below the crowd average, in percent (negative when above). */
  crowdDiscount?: number;
}

/** The median of a list of numbers (the mean of the middle two for an even count); NaN when empty. */
export function median(values: readonly number[]): number {
  if (values.length === 0) return Number.NaN;
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 === 1 ? sorted[mid]! : (sorted[mid - 1]! + sorted[mid]!) / 2;
}

/** The deal of one row, or null when it has too little history or is not cheap enough. */
export function dealFor(row: MarketRow, crowd?: CrowdPriceItem): Deal | null {
  if (!(row.price > 0)) return null;
  const prices: number[] = [];
  for (const key in row.item.history ?? {}) {
    const price = row.item.history[key]!;
    if (price > 0) prices.push(price);
  }
  if (prices.length < MIN_HISTORY_POINTS) return null;
  const mid = median(prices);
  const discount = ((mid - row.price) / mid) * 100;
  if (discount < MIN_DISCOUNT_PERCENT) return null;
  let low = prices[0]!;
  let high = prices[0]!;
  for (const p of prices) {
    if (p < low) low = p;
    if (p > high) high = p;
  }
  const deal: Deal = { row, median: mid, discount, low, high, points: prices.length };
  if (crowd && crowd.avgPrice > 0) {
    deal.crowdAverage = crowd.avgPrice;
    deal.crowdDiscount = ((crowd.avgPrice - row.price) / crowd.avgPrice) * 100;
  }
  return deal;
}

/** Every deal of the rows, the largest discount first. */
export function findDeals(rows: readonly MarketRow[], crowd: ReadonlyMap<number, CrowdPriceItem> = new Map()): Deal[] {
  const deals: Deal[] = [];
  for (const row of rows) {
    const deal = dealFor(row, crowd.get(row.id));
    if (deal) deals.push(deal);
  }
  return deals.sort((a, b) => b.discount - a.discount || (a.row.nameKey < b.row.nameKey ? -1 : 1));
}
