// What the page makes of the program's account answer, without React.
import { replaceEqualDeep } from "@tanstack/react-query";
import type { AccountData } from "@/bridge";

export function hasCharacters(account: AccountData | null | undefined): account is AccountData {
  return !!account && Object.keys(account.characters ?? {}).length > 0;
}

/**
 * How a new account answer replaces the cached one. An answer without
 * characters (a data file caught while the game rewrites it) keeps the
 * characters on screen: the page never goes back to the set-up.
 */
export function keepCharacters(cached: unknown, next: unknown): unknown {
  if (hasCharacters(cached as AccountData | null) && !hasCharacters(next as AccountData | null)) return cached;
  return replaceEqualDeep(cached, next);
}
