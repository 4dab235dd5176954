// The account as the views read it from the query cache.
import { useQuery, type QueryClient } from "@tanstack/react-query";
import { errorText } from "@/bridge";
import type { AccountData } from "@/bridge";
import { queries } from "./queries";

export function useAccount(): AccountData | null {
  return useQuery(queries.account()).data ?? null;
}

/** Why the last account read failed; null once a read succeeds. */
export function useSyncError(): string | null {
  const { error } = useQuery(queries.account());
  return error ? errorText(error) : null;
}

/** The chosen main character's key, null when none is chosen. */
export function useMainCharacterKey(): string | null {
  return useQuery(queries.mainCharacter()).data || null;
}

/** Reads the account again and answers what the cache now holds; throws the failure, kept as the sync error. */
export async function refreshAccount(client: QueryClient): Promise<AccountData | null> {
  await client.fetchQuery({ ...queries.account(), staleTime: 0 });
  return client.getQueryData(queries.account().queryKey) ?? null;
}
