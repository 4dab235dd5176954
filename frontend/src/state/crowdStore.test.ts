import { beforeEach, describe, expect, it } from "vitest";
import { installFakeBridge } from "../../tests/fakeBridge";
import { useCrowdStore } from "./crowdStore";

beforeEach(() =>
  useCrowdStore.setState({ data: null, isLoading: false, error: null, lastFetch: null, cachedRealm: null, cachedFaction: null }),
);

describe("crowd price fetch rule", () => {
  it.each([
    ["same realm within a minute", 59_000, "Spineshatter", "Horde", 1],
    ["same realm after a minute", 60_000, "Spineshatter", "Horde", 2],
    ["another realm within a minute", 1_000, "Thunderstrike", "Horde", 2],
    ["another faction within a minute", 1_000, "Spineshatter", "Alliance", 2],
  ])("%s", async (_case, later, realm, faction, fetches) => {
    const bridge = installFakeBridge({ GetCrowdPrices: () => ({ items: [] }) });
    await useCrowdStore.getState().fetchCrowdPrices("Spineshatter", "Horde", 1_000_000);
    await useCrowdStore.getState().fetchCrowdPrices(realm, faction, 1_000_000 + later);
    expect(bridge.calls).toHaveLength(fetches);
  });

  it("forgetting the fetch time fetches again", async () => {
    const bridge = installFakeBridge({ GetCrowdPrices: () => ({ items: [] }) });
    await useCrowdStore.getState().fetchCrowdPrices("R", "H", 0);
    useCrowdStore.getState().forgetFetchTime();
    await useCrowdStore.getState().fetchCrowdPrices("R", "H", 1);
    expect(bridge.calls).toHaveLength(2);
  });

  it("keeps the failure text", async () => {
    installFakeBridge({ GetCrowdPrices: () => Promise.reject("not signed in") });
    await useCrowdStore.getState().fetchCrowdPrices("R", "H", 0);
    expect(useCrowdStore.getState()).toMatchObject({ error: "not signed in", isLoading: false });
  });
});
