// Times the AH Scanner's computations over a generated scan, outside any page:
// rows, sorting, a search, the deals. Run: npx vite-node tests/views/computeTimes.ts
import type { AHItem } from "@/bridge";
import { crowdIndex, filterRows, marketRows, sortRows } from "@/features/ahscanner/market";
import { findDeals } from "@/features/ahscanner/deals";

const COUNT = Number(process.env.ITEMS ?? 40000);
let seed = 42;
const rand = () => ((seed = (seed * 16807) % 2147483647) - 1) / 2147483646;
const words = ["Fel", "Iron", "Ore", "Primal", "Fire", "Shard", "Dust", "Essence", "Bar", "Potion", "Elixir", "Gem"];
const items: Record<string, AHItem> = {};
for (let i = 0; i < COUNT; i++) {
  const price = Math.round(10 ** (2 + rand() * 5));
  const history: Record<string, number> = {};
  for (let d = 1; d <= 14; d++) history[`2024-03-${String(d).padStart(2, "0")}`] = Math.round(price * (0.7 + rand() * 0.6));
  items[i] = {
    itemId: i, name: `${words[i % 12]} ${words[(i * 7) % 12]} ${i}`, category: words[i % 5]!, quality: i % 5,
    currentPrice: Math.round(price * (0.5 + rand() * 0.8)), lastUpdate: 0, history, source: "Auctionator", needsEnrichment: false,
  };
}

function time<T>(label: string, fn: () => T, runs = 5): T {
  let result!: T;
  const samples: number[] = [];
  for (let r = 0; r < runs; r++) {
    const start = performance.now();
    result = fn();
    samples.push(performance.now() - start);
  }
  samples.sort((a, b) => a - b);
  console.log(`${label}: median ${samples[runs >> 1]!.toFixed(1)} ms (min ${samples[0]!.toFixed(1)}, max ${samples[runs - 1]!.toFixed(1)})`);
  return result;
}

const rows = time("rows of the scan", () => marketRows(items));
const crowd = crowdIndex(rows.slice(0, 3000).map((r) => ({ itemId: r.id, itemName: r.name, minPrice: 1, maxPrice: 2, avgPrice: r.price, medianPrice: r.price, numReports: 3, lastUpdated: "" })));
const byName = time("sort by name", () => sortRows(rows, "name", "asc"));
time("sort by price", () => sortRows(rows, "price", "desc"));
time("sort by signal", () => sortRows(rows, "signal", "desc"));
time("search 'fel' over the sorted list", () => filterRows(byName, "fel", "All"));
time("search 'fel iron 1' over the sorted list", () => filterRows(byName, "fel iron 1", "All"));
const deals = time("deals", () => findDeals(rows, crowd));
console.log(`${COUNT} items, ${deals.length} deals`);
