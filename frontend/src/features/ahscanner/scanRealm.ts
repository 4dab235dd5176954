import type { AccountData } from "@/bridge";

/** The scan's realm and faction, else those of a character that has both; null when none is known. */
export function scanRealm(account: AccountData | null | undefined): { realm: string; faction: string } | null {
  const scan = account?.ahPrices;
  if (scan?.realm && scan.faction) return { realm: scan.realm, faction: scan.faction };
  for (const c of Object.values(account?.characters ?? {})) if (c.realm && c.faction) return { realm: c.realm, faction: c.faction };
  return null;
}
