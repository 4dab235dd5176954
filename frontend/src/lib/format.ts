// Display formats shared by every view. Money is a count of copper.

const COPPER_PER_GOLD = 10000;
const thousands = new Intl.NumberFormat("en-US", { maximumFractionDigits: 0 });

interface MoneyParts {
  gold: number;
  silver: number;
  copper: number;
}

function moneyParts(copper: number): MoneyParts {
  const c = Math.trunc(copper);
  return {
    gold: Math.floor(c / COPPER_PER_GOLD),
    silver: Math.floor((c % COPPER_PER_GOLD) / 100),
    copper: c % 100,
  };
}

/** "12.3k", "1.25k", "45g 12s", "12s 5c", "12s", "5c". */
export function formatMoneyCompact(copper: number): string {
  const { gold, silver, copper: c } = moneyParts(copper);
  if (gold >= 10000) return `${(gold / 1000).toFixed(1)}k`;
  if (gold >= 1000) return `${(gold / 1000).toFixed(2)}k`;
  if (gold > 0) return `${gold}g ${silver}s`;
  if (silver > 0) return c > 0 ? `${silver}s ${c}c` : `${silver}s`;
  return `${c}c`;
}

/** "12,345g": whole gold with thousands separators. */
export function formatGold(copper: number): string {
  return `${thousands.format(Math.floor(Math.trunc(copper) / COPPER_PER_GOLD))}g`;
}

/** "12,345g 67s". */
export function formatGoldSilver(copper: number): string {
  const { gold, silver } = moneyParts(copper);
  return `${thousands.format(gold)}g ${silver}s`;
}

/** Whole numbers with thousands separators ("1,234"). */
export function formatNumber(value: number): string {
  return thousands.format(Math.round(value));
}

/**
 * "Just now", "5m ago", "3h ago", "2d ago" for a Unix time in seconds.
 * `justNow` lets a view use its own wording of the first step.
 */
export function formatRelativeTime(unixSeconds: number, nowMs: number = Date.now(), justNow = "Just now"): string {
  const seconds = Math.max(0, Math.floor(nowMs / 1000 - unixSeconds));
  if (seconds < 60) return justNow;
  if (seconds < 3600) return `${Math.floor(seconds / 60)}m ago`;
  if (seconds < 86400) return `${Math.floor(seconds / 3600)}h ago`;
  return `${Math.floor(seconds / 86400)}d ago`;
}

/** "Ready", "2h 15m" or "45m" for the seconds left on a cooldown. */
export function formatCooldownRemaining(seconds: number): string {
  if (seconds <= 0) return "Ready";
  const hours = Math.floor(seconds / 3600);
  const minutes = Math.floor((seconds % 3600) / 60);
  return hours > 0 ? `${hours}h ${minutes}m` : `${minutes}m`;
}

/** "WARRIOR", "warrior" or "beast_mastery" → "Warrior", "Beast Mastery": words split at blanks and underscores. */
export function titleCase(text: string): string {
  return text
    .toLowerCase()
    .split(/[\s_]+/)
    .filter(Boolean)
    .map((word) => word.charAt(0).toUpperCase() + word.slice(1))
    .join(" ");
}
