// The enchant and gem to recommend for a slot, and what a gem costs on the
// auction house.
import type { AHPrices } from "@/bridge";
import {
  enchantsForSlot,
  gemFitsSocket,
  gemsUpToPhase,
  isTwoHanded,
  specStatValue,
  type Enchant,
  type Gem,
  type GemColor,
  type ItemRecord,
} from "@/features/gear";

/** The best enchant of a slot for a specialisation, or undefined when none adds anything it counts. */
export function bestEnchant(slot: string, record: ItemRecord | undefined, specId: string, phase: string): Enchant | undefined {
  const weaponSlot = slot === "MAINHAND" || slot === "OFFHAND";
  const twoHanded = weaponSlot && record ? isTwoHanded(record) : undefined;
  let best: Enchant | undefined;
  let bestValue = 0;
  for (const enchant of enchantsForSlot(slot, phase)) {
    if (enchant.twoHandOnly && twoHanded === false) continue;
    if (enchant.allowedSpecs && !enchant.allowedSpecs.includes(specId)) continue;
    let value = specStatValue(enchant.stats, specId);
    if (value === 0 && enchant.recommendForSpecs?.includes(specId)) value = 1;
    if (value > bestValue) {
      best = enchant;
      bestValue = value;
    }
  }
  return best;
}

/**
 * The best gem for a socket colour, or among all gems but meta ones without a
 * colour; the first of the highest value wins, even at 0.
 */
export function bestGem(specId: string, phase: string, socket?: GemColor): Gem | undefined {
  const gems = gemsUpToPhase(phase).filter((gem) => (socket ? gemFitsSocket(gem.color, socket) : gem.color !== "meta"));
  let best: Gem | undefined;
  let bestValue = -1;
  for (const gem of gems) {
    const value = specStatValue(gem.stats, specId);
    if (value > bestValue) {
      best = gem;
      bestValue = value;
    }
  }
  return best;
}

export interface PriceInfo {
  /** Copper. */
  goldCost: number;
  /** Whole percent since the oldest recorded price, when known. */
  priceChange?: number;
}

/** The item's price in the account's auction-house scan, or undefined when the scan lacks it. */
export function priceInfo(itemId: number, scan: AHPrices | null | undefined): PriceInfo | undefined {
  const item = scan?.items?.[String(itemId)];
  if (!item) return undefined;
  const info: PriceInfo = { goldCost: item.currentPrice };
  const dates = Object.keys(item.history ?? {}).sort();
  const oldest = dates.length >= 2 ? item.history[dates[0]!] : undefined;
  if (oldest !== undefined && oldest > 0) info.priceChange = Math.round(((item.currentPrice - oldest) / oldest) * 100);
  return info;
}
