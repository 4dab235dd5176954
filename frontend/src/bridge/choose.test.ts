import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { chooseBridge, developerServerCandidates, DEVELOPER_SERVER, NO_PROGRAM_MESSAGE, takePageSecret } from "./choose";
import type { VelmoraNative } from "./native";
import { closedPortBase, json, startTestServer, text } from "./testServer";
import type { Reply, TestServer } from "./testServer";

describe("developer server candidates", () => {
  it.each([
    ["http://127.0.0.1:8080/index.html", [DEVELOPER_SERVER]],
    ["http://localhost:9123/", ["http://localhost:9123", DEVELOPER_SERVER]],
    ["https://velmora.test/app/", ["https://velmora.test", DEVELOPER_SERVER]],
    ["velmora://app/index.html", [DEVELOPER_SERVER]],
    ["file:///home/me/dist/index.html", [DEVELOPER_SERVER]],
    [undefined, [DEVELOPER_SERVER]],
  ])("a page at %s asks %j", (pageURL, expected) => {
    expect(developerServerCandidates(pageURL)).toEqual(expected);
  });
});

describe("choosing the bridge", () => {
  let server: TestServer;
  let health: Reply;
  let info: ReturnType<typeof vi.spyOn>;

  beforeEach(async () => {
    health = json({ ok: true });
    server = await startTestServer((request) =>
      request.path === "/api/health" ? health : json({ path: "C:\\WoW" }),
    );
    info = vi.spyOn(console, "info").mockImplementation(() => {});
  });
  afterEach(async () => {
    info.mockRestore();
    await server.close();
  });

  it("takes the window's bridge when the program injected one, without probing", async () => {
    const native: VelmoraNative = {
      operations: ["DetectWoWPath"],
      call: async () => "C:\\Games\\WoW",
      on: () => () => {},
      off: () => {},
    };
    const bridge = await chooseBridge({ native, developerServer: server.base });
    expect(bridge.kind).toBe("native");
    await expect(bridge.call("DetectWoWPath")).resolves.toBe("C:\\Games\\WoW");
    expect(server.requests).toEqual([]);
    expect(info).toHaveBeenCalledWith(expect.stringContaining("window"));
  });

  it("takes the developer server when its health check answers, and calls it with the page's key", async () => {
    const bridge = await chooseBridge({ pageURL: "file:///dist/index.html", developerServer: server.base, secret: "k" });
    expect(bridge.kind).toBe("http");
    await expect(bridge.call("DetectWoWPath")).resolves.toEqual({ path: "C:\\WoW" });
    expect(server.requests.map((r) => r.path)).toEqual(["/api/health", "/api/call/DetectWoWPath"]);
    expect(server.requests[1]!.secret).toBe("k");
    expect(info).toHaveBeenCalledWith(expect.stringContaining(server.base));
  });

  it("asks the server that serves the page first", async () => {
    const bridge = await chooseBridge({ pageURL: `${server.base}/index.html`, developerServer: await closedPortBase() });
    expect(bridge.kind).toBe("http");
    await bridge.call("DetectWoWPath");
    expect(server.requests.map((r) => r.path)).toEqual(["/api/health", "/api/call/DetectWoWPath"]);
  });

  it.each([
    ["answers 404", text("404 page not found\n", 404)],
    ["answers a page instead of JSON", { status: 200, body: "<!doctype html>", contentType: "text/html" }],
    ["answers ok false", json({ ok: false })],
    ["does not answer in time", { hang: true }],
  ])("falls back to sample data when the server %s", async (_case, reply) => {
    health = reply;
    const bridge = await chooseBridge({ developerServer: server.base, probeTimeoutMs: 300 });
    expect(bridge.kind).toBe("sample");
    expect(info).toHaveBeenCalledWith(expect.stringContaining("sample data"));
  });

  it("falls back to sample data when nothing listens", async () => {
    const bridge = await chooseBridge({ pageURL: "velmora://app/", developerServer: await closedPortBase() });
    expect(bridge.kind).toBe("sample");
  });

  describe("in a production build", () => {
    beforeEach(() => {
      vi.stubEnv("DEV", false);
      vi.stubEnv("PROD", true);
    });
    afterEach(() => vi.unstubAllEnvs());

    it("says the page was opened without Velmora when nothing answers", async () => {
      health = text("404 page not found\n", 404);
      await expect(chooseBridge({ pageURL: `${server.base}/index.html`, developerServer: await closedPortBase() })).rejects.toThrow(
        NO_PROGRAM_MESSAGE,
      );
      expect(info).not.toHaveBeenCalledWith(expect.stringContaining("sample data"));
    });

    it("still takes a developer server that answers", async () => {
      const bridge = await chooseBridge({ developerServer: server.base });
      expect(bridge.kind).toBe("http");
    });
  });
});

describe("the page's key", () => {
  function page(href: string, stored: Record<string, string> = {}) {
    const url = new URL(href);
    const storage = new Map(Object.entries(stored));
    const replaced: string[] = [];
    return {
      replaced,
      storage,
      location: { hash: url.hash, pathname: url.pathname, search: url.search } as Location,
      history: { state: null, replaceState: (_s: unknown, _t: string, to: string) => replaced.push(to) } as unknown as History,
      sessionStorage: {
        getItem: (key: string) => storage.get(key) ?? null,
        setItem: (key: string, value: string) => void storage.set(key, value),
      } as Storage,
    };
  }

  it("is taken from the address, kept for the tab and removed from the address", () => {
    const loaded = page("http://127.0.0.1:5000/?x=1#velmora-secret=abc&tab=gear");
    expect(takePageSecret(loaded)).toBe("abc");
    expect(loaded.storage.get("velmora-secret")).toBe("abc");
    expect(loaded.replaced).toEqual(["/?x=1#tab=gear"]);
  });

  it("is read from the tab's storage on a reload", () => {
    const reloaded = page("http://127.0.0.1:5000/", { "velmora-secret": "abc" });
    expect(takePageSecret(reloaded)).toBe("abc");
    expect(reloaded.replaced).toEqual([]);
  });

  it("is missing when neither has it", () => {
    expect(takePageSecret(page("http://127.0.0.1:5000/#other=1"))).toBeNull();
  });
});
