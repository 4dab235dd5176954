// The program's inventory and market figures, computed the same way from the
// sample account, so that every view of the sample shows consistent numbers.
import type * as R from "./records";

const DATE = /^(\d{4})-(\d{2})-(\d{2})$/;

interface Stack {
  character: string;
  location: string;
  slot: number;
  item: R.BagItem;
  inBank: boolean;
}

function* stacks(account: R.AccountData): Generator<Stack> {
  for (const [character, data] of Object.entries(account.characters)) {
    for (const [kind, containers] of [["Bag", data.bags], ["Bank", data.bank ?? {}]] as const) {
      for (const [index, bag] of Object.entries(containers)) {
        for (const [slot, item] of Object.entries(bag.items)) {
          yield { character, location: `${kind} ${index}`, slot: Number(slot), item, inBank: kind === "Bank" };
        }
      }
    }
  }
}

const scanItems = (account: R.AccountData): R.AHItem[] => Object.values(account.ahPrices?.items ?? {});

export function searchInventory(account: R.AccountData, query: string): R.InventorySearchResult[] {
  const wanted = query.toLowerCase().trim();
  const results: R.InventorySearchResult[] = [];
  for (const stack of stacks(account)) {
    if (wanted && !stack.item.name.toLowerCase().includes(wanted)) continue;
    results.push({ character: stack.character, location: stack.location, slot: stack.slot, item: stack.item });
  }
  return results;
}

/** Fails (returns a message) when there is no scan to price the bags with. */
export function inventoryValuation(account: R.AccountData): R.InventoryValuation[] | string {
  const prices = account.ahPrices?.items ?? {};
  if (Object.keys(prices).length === 0) return "no AH price data available - run an Auctionator scan first";
  const records = new Map<string, R.InventoryValuation>();
  for (const character of Object.keys(account.characters)) {
    records.set(character, { character, bagValue: 0, bankValue: 0, totalValue: 0, itemCount: 0, topItems: [] });
  }
  for (const stack of stacks(account)) {
    const scanned = prices[stack.item.id];
    if (!scanned || scanned.currentPrice <= 0) continue;
    const name = stack.item.name || scanned.name;
    if (!name) continue;
    const record = records.get(stack.character)!;
    const totalValue = scanned.currentPrice * stack.item.count;
    if (stack.inBank) record.bankValue += totalValue;
    else record.bagValue += totalValue;
    record.itemCount += 1;
    record.topItems.push({
      itemId: stack.item.id,
      name,
      count: stack.item.count,
      unitPrice: scanned.currentPrice,
      totalValue,
      location: stack.location,
      character: stack.character,
    });
  }
  return Array.from(records.values(), (record) => {
    record.totalValue = record.bagValue + record.bankValue;
    record.topItems = record.topItems.sort((a, b) => b.totalValue - a.totalValue).slice(0, 10);
    return record;
  });
}

export function scanHistory(account: R.AccountData): R.ScanHistoryEntry[] {
  const byDate = new Map<string, { itemCount: number; totalValue: number }>();
  for (const item of scanItems(account)) {
    for (const [date, price] of Object.entries(item.history)) {
      if (price <= 0) continue;
      const entry = byDate.get(date) ?? { itemCount: 0, totalValue: 0 };
      entry.itemCount += 1;
      entry.totalValue += price;
      byDate.set(date, entry);
    }
  }
  return Array.from(byDate, ([date, { itemCount, totalValue }]) => ({
    date,
    itemCount,
    totalValue,
    avgPrice: Math.trunc(totalValue / itemCount),
  })).sort((a, b) => (a.date < b.date ? 1 : a.date > b.date ? -1 : 0));
}

/** Fails (returns a message) when there is no scan. */
export function scanHistoryDetail(account: R.AccountData, date: string): R.ScanHistoryDetail | string {
  const items = scanItems(account);
  if (items.length === 0) return "no AH price data available";
  const priced: R.ScanHistoryItem[] = [];
  for (const item of items) {
    const price = item.history[date];
    if (!price || price <= 0) continue;
    priced.push({ itemId: item.itemId, name: item.name, category: item.category, quality: item.quality, price });
  }
  priced.sort((a, b) => b.price - a.price);
  return { date, items: priced, itemCount: priced.length, totalValue: priced.reduce((sum, item) => sum + item.price, 0) };
}

/** The change of the current price against the oldest price still inside the window, in percent. */
export function priceChange(item: R.AHItem, days: number, nowMs: number): number {
  if (item.currentPrice === 0) return 0;
  const cutoff = new Date(nowMs);
  cutoff.setDate(cutoff.getDate() - days);
  let oldest: { at: number; price: number } | null = null;
  for (const [date, price] of Object.entries(item.history)) {
    const match = DATE.exec(date);
    if (!match || price === 0) continue;
    const at = Date.UTC(Number(match[1]), Number(match[2]) - 1, Number(match[3]));
    if (at < cutoff.getTime()) continue;
    if (!oldest || at < oldest.at) oldest = { at, price };
  }
  if (!oldest) return 0;
  return ((item.currentPrice - oldest.price) / oldest.price) * 100;
}

export function marketTrends(account: R.AccountData, days: number, nowMs: number): R.MarketTrend[] {
  const trends: R.MarketTrend[] = [];
  for (const item of scanItems(account)) {
    const change = priceChange(item, days, nowMs);
    if (change === 0 || item.currentPrice <= 0) continue;
    trends.push({
      itemId: item.itemId,
      name: item.name,
      category: item.category,
      oldPrice: Math.trunc(item.currentPrice / (1 + change / 100)),
      newPrice: item.currentPrice,
      changePercent: change,
    });
  }
  return trends.sort((a, b) => Math.abs(b.changePercent) - Math.abs(a.changePercent)).slice(0, 20);
}

/** The other players' prices around the sample scan: a spread of a few percent on each item. */
export function crowdPrices(account: R.AccountData, nowSeconds: number): R.CrowdPricesData {
  const scan = account.ahPrices;
  const items = scanItems(account).map((item, index): R.CrowdPriceItem => {
    const spread = 0.03 + (index % 4) * 0.02;
    const median = Math.round(item.currentPrice * (1 + ((index % 3) - 1) * spread));
    return {
      itemId: item.itemId,
      itemName: item.name,
      minPrice: Math.round(median * (1 - spread * 2)),
      maxPrice: Math.round(median * (1 + spread * 3)),
      avgPrice: Math.round(median * (1 + spread / 2)),
      medianPrice: median,
      numReports: 6 + ((index * 7) % 23),
      lastUpdated: new Date((nowSeconds - 3600 - index * 300) * 1000).toISOString(),
    };
  });
  return {
    realm: scan?.realm ?? "",
    faction: scan?.faction ?? "",
    itemCount: items.length,
    lastAggregation: new Date((nowSeconds - 3600) * 1000).toISOString(),
    items,
    cacheAge: 120,
  };
}
