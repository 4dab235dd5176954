// "Your Account at a Glance": characters by money and cooldowns in the order the Overview lists them.
import type { AccountData, Cooldown } from "@/bridge";

export interface CharacterMoney {
  key: string;
  name: string;
  className: string;
  money: number;
}

/** Characters by money, highest first. */
export function charactersByMoney(account: AccountData | null | undefined): CharacterMoney[] {
  return Object.entries(account?.characters ?? {})
    .map(([key, c]) => ({ key, name: c.name || key, className: c.class, money: c.money ?? 0 }))
    .sort((a, b) => b.money - a.money || a.name.localeCompare(b.name));
}

export interface CooldownRow {
  character: string;
  className: string;
  name: string;
  ready: boolean;
  /** Seconds left, at `now`. */
  remaining: number;
}

function secondsLeft(cd: Cooldown, nowSeconds: number): number {
  if (cd.ready) return 0;
  if (cd.readyAt > 0) return Math.max(0, cd.readyAt - nowSeconds);
  return Math.max(0, cd.remaining ?? 0);
}

/** Every character's cooldowns, ready first, then by the time left. */
export function cooldownRows(account: AccountData | null | undefined, nowSeconds: number = Date.now() / 1000): CooldownRow[] {
  const rows: CooldownRow[] = [];
  for (const [key, c] of Object.entries(account?.characters ?? {})) {
    for (const [name, cd] of Object.entries(c.cooldowns ?? {})) {
      const remaining = secondsLeft(cd, nowSeconds);
      rows.push({ character: c.name || key, className: c.class, name, ready: remaining <= 0, remaining });
    }
  }
  return rows.sort((a, b) => Number(b.ready) - Number(a.ready) || a.remaining - b.remaining || a.name.localeCompare(b.name));
}

/** The money parts of the expanded Total Gold card. */
export function moneyParts(copper: number): { gold: number; silver: number; copper: number } {
  const c = Math.max(0, Math.trunc(copper));
  return { gold: Math.floor(c / 10000), silver: Math.floor((c % 10000) / 100), copper: c % 100 };
}

/** "P1 — Karazhan, Gruul's Lair": the current phase and its first two major content entries. */
export function phaseLine(shortName: string | undefined, majorContent: readonly string[] | undefined): string {
  if (!shortName) return "";
  const content = (majorContent ?? []).slice(0, 2).join(", ");
  return content ? `${shortName} — ${content}` : shortName;
}
