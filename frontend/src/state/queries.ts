// Every cached read of the program, its freshness, and what "data-updated" marks stale.
import { QueryClient, queryOptions } from "@tanstack/react-query";
import { call } from "@/bridge";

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

/** The reads a change of the game's files makes stale; the raid-log reads stay. */
export const INVALIDATED_ON_DATA_UPDATE = [
  "GetInventoryValuation",
  "SearchInventory",
  "GetGoldHistory",
  "GetScanHistory",
  "GetScanHistoryDetail",
  "GetMarketTrends",
  "ListDataFileCopies",
  "GetChatSessions",
  "GetChatMessages",
  "WCLGetZones",
] as const;

export function invalidateOnDataUpdate(client: QueryClient = queryClient): Promise<void> {
  return client.invalidateQueries({
    predicate: (query) => (INVALIDATED_ON_DATA_UPDATE as readonly unknown[]).includes(query.queryKey[0]),
  });
}

/** The stored chat sessions changed: views showing them read again. */
export function invalidateChatSessions(client: QueryClient = queryClient): Promise<void> {
  return client.invalidateQueries({ queryKey: ["GetChatSessions"] });
}
