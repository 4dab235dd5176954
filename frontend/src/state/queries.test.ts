import { describe, expect, it } from "vitest";
import { QueryClient } from "@tanstack/react-query";
import { invalidateOnDataUpdate, queries } from "./queries";

describe("cached reads", () => {
  it.each([
    [queries.inventoryValuation(), 120_000],
    [queries.searchInventory("x"), 120_000],
    [queries.goldHistory(7), 300_000],
    [queries.scanHistory(), 300_000],
    [queries.scanHistoryDetail("2026-12-01"), 600_000],
    [queries.marketTrends(7), 300_000],
    [queries.chatSessions(), 30_000],
    [queries.chatMessages("s"), 30_000],
    [queries.wclZones(1001), 3_600_000],
    [queries.wclHealth(), 60_000],
  ])("%j is fresh for %i ms", (options, ms) => expect(options.staleTime).toBe(ms));

  it("a data update marks the account's reads stale and keeps the raid-log reads", async () => {
    const client = new QueryClient();
    const keys = [
      ["GetInventoryValuation"],
      ["GetGoldHistory", 7],
      ["GetChatMessages", "s"],
      ["WCLGetZones", 1001],
      ["WCLCheckHealth"],
      ["WCLGetCharacterParses", "us", "realm", "name", 0, "dps"],
      ["WCLGetFightSummary", "abc", 1, "me"],
    ];
    for (const key of keys) client.setQueryData(key, 1);
    await invalidateOnDataUpdate(client);
    const stale = keys.filter((key) => client.getQueryState(key)?.isInvalidated).map((key) => key[0]);
    expect(stale).toEqual(["GetInventoryValuation", "GetGoldHistory", "GetChatMessages", "WCLGetZones"]);
  });
});
