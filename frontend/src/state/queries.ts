// Every cached read of the program, its freshness, what each write changes,
// and what "data-updated" marks stale.
import { QueryClient, mutationOptions, queryOptions } from "@tanstack/react-query";
import { call } from "@/bridge";
import type { AccountData } from "@/bridge";
import { keepCharacters } from "./account";

const SECOND = 1000;
const MINUTE = 60 * SECOND;

export const queryClient = new QueryClient({
  defaultOptions: {
    queries: {
      staleTime: 5 * MINUTE,
      gcTime: 30 * MINUTE,
      retry: 1,
      refetchOnWindowFocus: false,
    },
  },
});

export const queries = {
  // Read at start, on "data-updated" and when the player asks; never again on
  // a view's mount, so a failed read stays failed (syncError) until then.
  // null: the program has no game folder, so no account to read yet.
  account: () =>
    queryOptions({
      queryKey: ["GetAccountData"],
      queryFn: (): Promise<AccountData | null> => call("GetAccountData"),
      staleTime: Infinity,
      refetchOnMount: false,
      retry: false,
      retryOnMount: false,
      structuralSharing: keepCharacters,
    }),
  // The program answers for the scan's realm; realm and faction in the key
  // make another realm read again, and a minute bounds the cloud's load.
  crowdPrices: (realm: string, faction: string) =>
    queryOptions({ queryKey: ["GetCrowdPrices", realm, faction], queryFn: () => call("GetCrowdPrices"), staleTime: MINUTE }),

  // Phases move weeks apart and only the page's own choice moves them sooner
  // (which reads them again), so one read serves the page's life.
  phaseInfo: () => queryOptions({ queryKey: ["GetPhaseInfo"], queryFn: () => call("GetPhaseInfo"), staleTime: Infinity }),
  phaseConfig: () => queryOptions({ queryKey: ["GetPhaseConfig"], queryFn: () => call("GetPhaseConfig"), staleTime: Infinity }),

  // Settings change through the page's own writes, the provider refresh of the
  // chat panels, and the settings dialog, which reads them again when it opens.
  providers: () =>
    queryOptions({ queryKey: ["GetAvailableProviders"], queryFn: () => call("GetAvailableProviders"), staleTime: Infinity }),
  selectedProvider: () => queryOptions({ queryKey: ["GetLLMProvider"], queryFn: () => call("GetLLMProvider"), staleTime: Infinity }),
  serviceURL: () => queryOptions({ queryKey: ["GetRAGServiceURL"], queryFn: () => call("GetRAGServiceURL"), staleTime: Infinity }),
  mainCharacter: () => queryOptions({ queryKey: ["GetMainCharacter"], queryFn: () => call("GetMainCharacter"), staleTime: Infinity }),
  // Secrets: read while the settings dialog shows them, dropped when it closes.
  apiKeys: (providers: readonly string[]) =>
    queryOptions({
      queryKey: ["GetAPIKey", ...providers],
      queryFn: async () => {
        const keys = await Promise.all(providers.map((name) => call("GetAPIKey", name).catch(() => "")));
        return Object.fromEntries(providers.map((name, i) => [name, keys[i] ?? ""])) as Record<string, string>;
      },
      staleTime: 0,
      gcTime: 0,
    }),

  inventoryValuation: () =>
    queryOptions({ queryKey: ["GetInventoryValuation"], queryFn: () => call("GetInventoryValuation"), staleTime: 2 * MINUTE }),
  searchInventory: (query: string) =>
    queryOptions({ queryKey: ["SearchInventory", query], queryFn: () => call("SearchInventory", query), staleTime: 2 * MINUTE }),
  goldHistory: (days: number) =>
    queryOptions({ queryKey: ["GetGoldHistory", days], queryFn: () => call("GetGoldHistory", days), staleTime: 5 * MINUTE }),
  scanHistory: () =>
    queryOptions({ queryKey: ["GetScanHistory"], queryFn: () => call("GetScanHistory"), staleTime: 5 * MINUTE }),
  scanHistoryDetail: (date: string) =>
    queryOptions({
      queryKey: ["GetScanHistoryDetail", date],
      queryFn: () => call("GetScanHistoryDetail", date),
      staleTime: 10 * MINUTE,
    }),
  marketTrends: (days: number) =>
    queryOptions({ queryKey: ["GetMarketTrends", days], queryFn: () => call("GetMarketTrends", days), staleTime: 5 * MINUTE }),
  dataFileCopies: () =>
    queryOptions({ queryKey: ["ListDataFileCopies"], queryFn: () => call("ListDataFileCopies"), staleTime: 30 * SECOND }),
  dataFileCopyBudget: () =>
    queryOptions({ queryKey: ["GetDataFileCopyBudget"], queryFn: () => call("GetDataFileCopyBudget"), staleTime: 5 * MINUTE }),
  chatSessions: () =>
    queryOptions({ queryKey: ["GetChatSessions"], queryFn: () => call("GetChatSessions"), staleTime: 30 * SECOND }),
  chatMessages: (sessionId: string) =>
    queryOptions({
      queryKey: ["GetChatMessages", sessionId],
      queryFn: () => call("GetChatMessages", sessionId),
      staleTime: 30 * SECOND,
    }),
  wclZones: (expansionId: number) =>
    queryOptions({ queryKey: ["WCLGetZones", expansionId], queryFn: () => call("WCLGetZones", expansionId), staleTime: 60 * MINUTE }),
  wclHealth: () => queryOptions({ queryKey: ["WCLCheckHealth"], queryFn: () => call("WCLCheckHealth"), staleTime: MINUTE }),
  wclParses: (region: string, realm: string, name: string, metric: string) =>
    queryOptions({
      queryKey: ["WCLGetCharacterParses", region, realm, name, 0, metric],
      queryFn: () => call("WCLGetCharacterParses", region, realm, name, 0, metric),
    }),
  wclEncounterRankings: (region: string, realm: string, name: string, encounterId: number, metric: string) =>
    queryOptions({
      queryKey: ["WCLGetEncounterRankings", region, realm, name, encounterId, metric],
      queryFn: () => call("WCLGetEncounterRankings", region, realm, name, encounterId, metric),
    }),
  wclFightSummary: (code: string, fightId: number, playerName: string) =>
    queryOptions({
      queryKey: ["WCLGetFightSummary", code, fightId, playerName],
      queryFn: () => call("WCLGetFightSummary", code, fightId, playerName),
    }),
};

/**
 * The reads a change of the game's files makes stale: the account and
 * everything the program derives from it or keeps on reading it (history,
 * valuation, copies), and the crowd prices, which the new scan joins and whose
 * realm it may change. Settings, phases, chats and raid logs live in the
 * program's database or outside services; their own writes refresh them.
 */
export const INVALIDATED_ON_DATA_UPDATE = [
  "GetAccountData",
  "GetCrowdPrices",
  "GetInventoryValuation",
  "SearchInventory",
  "GetGoldHistory",
  "GetScanHistory",
  "GetScanHistoryDetail",
  "GetMarketTrends",
  "ListDataFileCopies",
] as const;

/** Marks the listed reads stale; those on screen read again before it resolves. */
export function invalidateOnDataUpdate(client: QueryClient = queryClient): Promise<void> {
  return client.invalidateQueries({
    predicate: (query) => (INVALIDATED_ON_DATA_UPDATE as readonly unknown[]).includes(query.queryKey[0]),
  });
}

/** A turn was stored in `sessionId` (and perhaps the session created): its list entry and messages read again. */
export function invalidateChatSession(client: QueryClient, sessionId: string): Promise<void> {
  return Promise.all([
    client.invalidateQueries({ queryKey: queries.chatSessions().queryKey }),
    client.invalidateQueries({ queryKey: queries.chatMessages(sessionId).queryKey }),
  ]).then(() => undefined);
}

/** Writes to the program; each touches only the reads it changes. */
export const mutations = {
  // The program keeps what it was given: the cache takes the same value without a read.
  selectProvider: () =>
    mutationOptions({
      mutationFn: (provider: string) => call("SetLLMProvider", provider),
      onSuccess: (_answer, provider, _result, { client }) => {
        client.setQueryData(queries.selectedProvider().queryKey, provider);
      },
    }),
  setMainCharacter: () =>
    mutationOptions({
      mutationFn: (characterKey: string) => call("SetMainCharacter", characterKey),
      onSuccess: (_answer, characterKey, _result, { client }) => {
        client.setQueryData(queries.mainCharacter().queryKey, characterKey);
      },
    }),
  saveServiceURL: () =>
    mutationOptions({
      mutationFn: (url: string) => call("SetRAGServiceURL", url),
      onSuccess: (_answer, url, _result, { client }) => {
        client.setQueryData(queries.serviceURL().queryKey, url);
      },
    }),
  // A key decides whether its provider counts as configured; pending until the list is read again.
  saveAPIKey: () =>
    mutationOptions({
      mutationFn: ({ provider, key }: { provider: string; key: string }) => call("SetAPIKey", provider, key),
      onSuccess: (_answer, _vars, _result, { client }) =>
        Promise.all([
          client.invalidateQueries({ queryKey: queries.providers().queryKey }),
          client.invalidateQueries({ queryKey: ["GetAPIKey"] }),
        ]),
    }),
  // Pending until both are read again, so the badge shows the new phase when the list closes.
  setCurrentPhase: () =>
    mutationOptions({
      mutationFn: (phaseId: string) => call("SetCurrentPhase", phaseId),
      onSuccess: (_answer, _phaseId, _result, { client }) =>
        Promise.all([
          client.invalidateQueries({ queryKey: queries.phaseInfo().queryKey }),
          client.invalidateQueries({ queryKey: queries.phaseConfig().queryKey }),
        ]),
    }),
  // The row goes at once; the list read afterwards confirms it.
  deleteChatSession: () =>
    mutationOptions({
      mutationFn: (sessionId: string) => call("DeleteChatSession", sessionId),
      onMutate: async (sessionId, { client }) => {
        const key = queries.chatSessions().queryKey;
        await client.cancelQueries({ queryKey: key });
        client.setQueryData(key, (old) => (old ?? []).filter((s) => s.id !== sessionId));
      },
      onSettled: (_answer, _error, sessionId, _result, { client }) => {
        client.removeQueries({ queryKey: queries.chatMessages(sessionId).queryKey });
        return client.invalidateQueries({ queryKey: queries.chatSessions().queryKey });
      },
    }),
};
