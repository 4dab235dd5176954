// The chat providers as the chat panels read them from the query cache.
import { useQuery, type QueryClient } from "@tanstack/react-query";
import { call } from "@/bridge";
import type { ProviderInfo } from "@/bridge";
import { queries } from "./queries";
import { useSettingsStore } from "./settingsStore";

export interface ProviderChoice {
  /** Empty until the program has answered. */
  providers: ProviderInfo[];
  selected: string;
}

export function useProviders(): ProviderChoice {
  const providers = useQuery(queries.providers()).data;
  const selected = useQuery(queries.selectedProvider()).data;
  return { providers: providers ?? [], selected: selected ?? "" };
}

/** Asks the program to look for providers again; notes an automatic switch for a few seconds. */
export async function refreshProviders(client: QueryClient): Promise<void> {
  const result = await call("RefreshProviders");
  if (!result) return;
  const providers = queries.providers().queryKey;
  const selected = queries.selectedProvider().queryKey;
  // A read still on its way would put back what the program had before looking.
  await Promise.all([client.cancelQueries({ queryKey: providers }), client.cancelQueries({ queryKey: selected })]);
  client.setQueryData(providers, result.providers ?? []);
  client.setQueryData(selected, (old) => result.currentProvider ?? old ?? "");
  if (result.switched && result.switchedTo) useSettingsStore.getState().noteAutoSwitch(result.switchedTo);
}
