// Which specialisations list an item on their phase-1 best-in-slot lists, for
// the Item Browser's badges and the item detail panel.
import { bisList } from "./bis";
import { GEAR_SLOTS } from "./slots";
import { SPECS } from "./specs";
import type { BisData, ItemRecord } from "./types";

export interface BisListing {
  specId: string;
  slot: string;
  rank: number;
  source: string;
}

const BROWSER_PHASE = "p1";
const indexes = new WeakMap<BisData, ReadonlyMap<number, readonly BisListing[]>>();

/** Item id → its phase-1 listings, specialisations in table order; built once per loaded file. */
export function phaseOneBisIndex(bis: BisData): ReadonlyMap<number, readonly BisListing[]> {
  const cached = indexes.get(bis);
  if (cached) return cached;
  const index = new Map<number, BisListing[]>();
  for (const spec of SPECS) {
    for (const slot of GEAR_SLOTS) {
      const seen = new Set<number>();
      for (const entry of bisList(bis, spec.id, slot, BROWSER_PHASE)) {
        if (seen.has(entry.id)) continue;
        seen.add(entry.id);
        const listings = index.get(entry.id) ?? [];
        listings.push({ specId: spec.id, slot, rank: entry.rank, source: entry.source });
        index.set(entry.id, listings);
      }
    }
  }
  indexes.set(bis, index);
  return index;
}

/** The distinct specialisations listing an item, in table order. */
export function bisSpecIds(bis: BisData, itemId: number): string[] {
  const listings = phaseOneBisIndex(bis).get(itemId) ?? [];
  return [...new Set(listings.map((listing) => listing.specId))];
}

const SECOND_SLOT: Readonly<Record<string, string>> = { FINGER1: "FINGER2", TRINKET1: "TRINKET2" };

/**
 * The item detail panel's list: each specialisation whose phase-1 list for the
 * item's slot (for rings and trinkets also the second slot) holds it, with its
 * best rank and source, best rank first.
 */
export function bisSpecsForItem(bis: BisData, item: ItemRecord): BisListing[] {
  const slots = [item.slot, SECOND_SLOT[item.slot]].filter((slot): slot is string => !!slot);
  const bySpec = new Map<string, BisListing>();
  for (const listing of phaseOneBisIndex(bis).get(item.id) ?? []) {
    if (!slots.includes(listing.slot)) continue;
    const known = bySpec.get(listing.specId);
    if (!known || listing.rank < known.rank) bySpec.set(listing.specId, listing);
  }
  return [...bySpec.values()].sort((a, b) => a.rank - b.rank);
}
