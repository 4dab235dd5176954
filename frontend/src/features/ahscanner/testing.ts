// Builders of auction items for the scanner's tests.
import type { AHItem } from "@/bridge";

export function ahItem(partial: Partial<AHItem> & { itemId: number }): AHItem {
  return {
    name: `Item ${partial.itemId}`,
    category: "Trade Goods",
    quality: 1,
    currentPrice: 100,
    lastUpdate: 0,
    history: {},
    source: "Auctionator",
    needsEnrichment: false,
    ...partial,
  };
}
