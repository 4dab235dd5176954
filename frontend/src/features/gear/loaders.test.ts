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
    expect(loaders.gearFiles.items.state().status).toBe("loading");
    release(new Response(JSON.stringify(items)));
    const [a, b] = await Promise.all([first, second]);
    expect(a).toBe(b);
    expect(a.items.map((item) => item.id)).toEqual([1]);
    expect(fetchMock).toHaveBeenCalledTimes(1);
    expect(loaders.gearFiles.items.state()).toEqual({ status: "loaded", data: a });
    expect(console.log).toHaveBeenCalledWith("[ItemDB] Loaded 1 items");
    expect(linker.linkItemNames("Band of Testing")).toBe("[Band of Testing](item:1)");
    await loaders.loadItemDatabase();
    expect(fetchMock).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["a network failure", () => Promise.reject(new TypeError("offline")), "items.json could not be loaded: offline"],
    ["a missing file", () => Promise.resolve(new Response("", { status: 404 })), "items.json could not be loaded: HTTP 404"],
    ["a file that is not a list", () => ok({ items: [] }), "items.json could not be loaded: not a list of items"],
  ])("%s fails with its cause, and the next load fetches again", async (_name, answer, message) => {
    fetchMock.mockImplementation(answer);
    const { loaders } = await freshLoaders();
    const seen: string[] = [];
    loaders.gearFiles.items.subscribe(() => seen.push(loaders.gearFiles.items.state().status));
    await expect(loaders.loadItemDatabase()).rejects.toThrow(message);
    expect(loaders.gearFiles.items.state()).toMatchObject({ status: "failed", error: { message } });
    expect(console.error).toHaveBeenCalledWith("[ItemDB] Failed to load items.json:", expect.anything());

    fetchMock.mockImplementation(() => ok(items));
    expect((await loaders.loadItemDatabase()).items.map((item) => item.id)).toEqual([1]);
    expect(fetchMock).toHaveBeenCalledTimes(2);
    expect(seen).toEqual(["loading", "failed", "loading", "loaded"]);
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
    expect(await loaders.gearFiles.bis.load()).toEqual({ "mage-fire": { p1: {} } });
    expect((await loaders.gearFiles.thresholds.load()).tiers.map((tier) => tier.id)).toEqual(["t4"]);
    expect(console.log).toHaveBeenCalledWith("[BiS] Loaded BiS data");
    expect(loaders.gearFiles.bis.state().status).toBe("loaded");
  });

  it("failures leave every list empty and no tiers, and are not fetched again", async () => {
    fetchMock.mockImplementation((url: URL) => (String(url).endsWith("items.json") ? ok(items) : Promise.reject(new Error("down"))));
    const { loaders } = await freshLoaders();
    const data = await loaders.loadGearData();
    expect(data.bis).toEqual({});
    expect(data.thresholds.tiers).toEqual([]);
    expect(console.error).toHaveBeenCalledWith("[RaidThresholds] Failed to load:", expect.anything());
    await loaders.loadGearData();
    expect(fetchMock).toHaveBeenCalledTimes(3);
  });
});
