import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

// The loaders keep their data for the page's life, so each case imports them afresh.
async function freshLoaders() {
  vi.resetModules();
  return {
    loaders: await import("./loaders"),
    linker: await import("./itemLinker"),
  };
}

const ok = (body: unknown) => Promise.resolve(new Response(JSON.stringify(body), { status: 200 }));
const items = [
  { id: 1, name: "Band of Testing", icon: "a", slot: "FINGER1", subclass: "Miscellaneous", quality: 4, itemLevel: 100, requiredLevel: 70, contentPhase: 1, hasEquipEffect: false, hasUseEffect: false },
  { id: "broken" },
];

let fetchMock: ReturnType<typeof vi.fn>;

beforeEach(() => {
  fetchMock = vi.fn();
  vi.stubGlobal("fetch", fetchMock);
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  document.head.querySelectorAll("base").forEach((base) => base.remove());
});

describe("loading the item database", () => {
  it("fetches once for callers that arrive together, keeps good records and readies the linker", async () => {
    let release: (r: Response) => void = () => {};
    fetchMock.mockReturnValue(new Promise<Response>((resolve) => (release = resolve)));
    const { loaders, linker } = await freshLoaders();
    expect(linker.linkItemNames("Band of Testing")).toBe("Band of Testing");
    const first = loaders.loadItemDatabase();
    const second = loaders.loadItemDatabase();
    expect(loaders.isItemDatabaseLoaded()).toBe(false);
    release(new Response(JSON.stringify(items)));
    const [a, b] = await Promise.all([first, second]);
    expect(a).toBe(b);
    expect(a.items.map((item) => item.id)).toEqual([1]);
    expect(fetchMock).toHaveBeenCalledTimes(1);
    expect(loaders.isItemDatabaseLoaded()).toBe(true);
    expect(console.log).toHaveBeenCalledWith("[ItemDB] Loaded 1 items");
    expect(linker.linkItemNames("Band of Testing")).toBe("[Band of Testing](item:1)");
    await loaders.loadItemDatabase();
    expect(fetchMock).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["a network failure", () => Promise.reject(new TypeError("offline"))],
    ["a missing file", () => Promise.resolve(new Response("", { status: 404 }))],
    ["a file that is not a list", () => ok({ items: [] })],
  ])("%s falls back to the four sample items and is not fetched again", async (_name, answer) => {
    fetchMock.mockImplementation(answer);
    const { loaders } = await freshLoaders();
    const db = await loaders.loadItemDatabase();
    expect(db.items.map((item) => item.id)).toEqual([21875, 28608, 28672, 28631]);
    expect(console.error).toHaveBeenCalledWith("[ItemDB] Failed to load items.json:", expect.anything());
    expect(console.warn).toHaveBeenCalledWith("[ItemDB] Using fallback mock data");
    await loaders.loadItemDatabase();
    expect(fetchMock).toHaveBeenCalledTimes(1);
    expect(loaders.isItemDatabaseLoaded()).toBe(true);
  });

  it("fetches relative to the page, so the window's velmora://app/ works as well as the developer server", async () => {
    const base = document.createElement("base");
    base.href = "velmora://app/";
    document.head.append(base);
    fetchMock.mockImplementation(() => ok([]));
    const { loaders } = await freshLoaders();
    await loaders.loadGearData();
    const urls = fetchMock.mock.calls.map(([url]) => String(url)).sort();
    expect(urls).toEqual(["velmora://app/bis-data.json", "velmora://app/items.json", "velmora://app/raid-thresholds.json"]);
  });
});

describe("loading the lists and thresholds", () => {
  it("reads both files", async () => {
    fetchMock.mockImplementation((url: URL) =>
      String(url).endsWith("bis-data.json") ? ok({ "mage-fire": { p1: {} } }) : ok({ tiers: [{ id: "t4", name: "K", phase: 1, raids: [], roles: {} }, { id: 5 }] }),
    );
    const { loaders } = await freshLoaders();
    expect(await loaders.loadBisData()).toEqual({ "mage-fire": { p1: {} } });
    expect((await loaders.loadRaidThresholds()).tiers.map((tier) => tier.id)).toEqual(["t4"]);
    expect(console.log).toHaveBeenCalledWith("[BiS] Loaded BiS data");
    expect(loaders.currentBisData()).not.toBeNull();
  });

  it("failures leave every list empty and no tiers", async () => {
    fetchMock.mockImplementation(() => Promise.reject(new Error("down")));
    const { loaders } = await freshLoaders();
    const data = await loaders.loadGearData();
    expect(data.bis).toEqual({});
    expect(data.thresholds.tiers).toEqual([]);
    expect(console.error).toHaveBeenCalledWith("[RaidThresholds] Failed to load:", expect.anything());
    expect(loaders.isBisDataLoaded() && loaders.isRaidThresholdsLoaded()).toBe(true);
  });
});
