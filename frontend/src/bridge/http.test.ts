import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { BridgeError } from "./bridge";
import type { Bridge, OperationName } from "./bridge";
import { createHttpBridge } from "./http";
import { closedPortBase, json, startTestServer, text } from "./testServer";
import type { RecordedRequest, Reply, TestServer } from "./testServer";

const SECRET = "a".repeat(64);

function callAny(bridge: Bridge, name: OperationName, args: unknown[]): Promise<unknown> {
  return (bridge.call as (name: OperationName, ...args: unknown[]) => Promise<unknown>)(name, ...args);
}

describe("HTTP bridge", () => {
  let server: TestServer;
  let answer: (request: RecordedRequest) => Reply;
  let bridge: Bridge;

  beforeEach(async () => {
    answer = () => text("unknown operation\n", 404);
    server = await startTestServer((request) => answer(request));
    bridge = createHttpBridge(server.base + "/", { secret: SECRET, reconnectDelayMs: 20 });
  });
  afterEach(async () => {
    await server.close();
  });

  it.each<[OperationName, unknown[], unknown]>([
    ["GetAccountData", [], { characters: {}, totalGold: 0 }],
    ["GetGoldHistory", [7], [{ timestamp: 1, gold: 2 }]],
    ["SendChatTurn", ["1-2", "where to farm?", [{ role: "user", content: "hi" }], "gear"], { response: "Nagrand" }],
    ["WCLGetFightSummary", ["aBc12", 3, "Arwen"], { code: "aBc12" }],
    ["SetCurrentPhase", ["phase2"], null],
  ])("%s is one call with its argument list and the key", async (name, args, reply) => {
    answer = () => (reply === null ? { status: 200, body: "null\n" } : json(reply));
    await expect(callAny(bridge, name, args)).resolves.toEqual(reply);
    expect(server.requests).toEqual([{ method: "POST", path: `/api/call/${name}`, query: {}, body: args, secret: SECRET }]);
  });

  it("answers null for an empty body", async () => {
    answer = () => ({ status: 200, body: "" });
    await expect(bridge.call("QuitApp")).resolves.toBeNull();
  });

  it.each([
    ["an operation's failure", text("WoW path not set\n", 500), "WoW path not set"],
    ["a refused key", text("unauthorized: this page does not hold this run's key\n", 401), "unauthorized: this page does not hold this run's key"],
    ["an empty error", text("", 404), "request failed with status 404"],
  ])("rejects %s with its text", async (_kind, reply, message) => {
    answer = () => reply;
    const failure = bridge.call("GetAccountData");
    await expect(failure).rejects.toBeInstanceOf(BridgeError);
    await expect(failure).rejects.toThrow(message);
  });

  it("rejects an answer that is not JSON", async () => {
    answer = () => ({ status: 200, body: "<html>" });
    await expect(bridge.call("GetAccountData")).rejects.toThrow("Velmora's answer to GetAccountData is not JSON");
  });

  it("rejects when the program cannot be reached", async () => {
    const gone = createHttpBridge(await closedPortBase(), { secret: SECRET });
    await expect(gone.call("GetAccountData")).rejects.toThrow(/^Velmora cannot be reached: /);
  });

  it("sends no key header when it has none", async () => {
    const keyless = createHttpBridge(server.base);
    answer = () => text("unauthorized\n", 401);
    await expect(keyless.call("GetAccountData")).rejects.toThrow("unauthorized");
    expect(server.requests[0]!.secret).toBeUndefined();
  });

  it("delivers every event with its payload to its subscribers, on one stream with the key", async () => {
    const updated = vi.fn();
    const progress = vi.fn();
    const offUpdated = bridge.on("data-updated", updated);
    const offProgress = bridge.on("update-progress", progress);
    await vi.waitFor(() => expect(server.streams()).toBe(1));
    expect(server.requests.filter((r) => r.path === "/api/page-events")).toEqual([
      { method: "GET", path: "/api/page-events", query: {}, body: undefined, secret: SECRET },
    ]);

    server.push("event: data-updated\ndata: []\n\n");
    // A frame split across writes still arrives whole.
    server.push('event: update-progress\ndata: [{"percent"');
    server.push(':40}]\n\n: a comment\n\n');
    await vi.waitFor(() => expect(updated).toHaveBeenCalledTimes(1));
    await vi.waitFor(() => expect(progress).toHaveBeenCalledWith({ percent: 40 }));
    expect(updated).toHaveBeenCalledWith();

    offUpdated();
    offUpdated();
    expect(server.streams()).toBe(1);
    offProgress();
    await vi.waitFor(() => expect(server.streams()).toBe(0));
  });

  it("opens the event stream again when it breaks", async () => {
    const updated = vi.fn();
    const off = bridge.on("data-updated", updated);
    await vi.waitFor(() => expect(server.streams()).toBe(1));
    server.dropStreams();
    await vi.waitFor(() => expect(server.requests.filter((r) => r.path === "/api/page-events")).toHaveLength(2));
    await vi.waitFor(() => expect(server.streams()).toBe(1));
    server.push("event: data-updated\ndata: []\n\n");
    await vi.waitFor(() => expect(updated).toHaveBeenCalledTimes(1));
    off();
  });

  it("does not ask again for an event stream the program refuses for want of the key", async () => {
    const keyless = createHttpBridge(server.base, { reconnectDelayMs: 20 });
    answer = () => text("unauthorized\n", 401);
    server.refuseStreams(401);
    const off = keyless.on("data-updated", () => {});
    await vi.waitFor(() => expect(server.requests.filter((r) => r.path === "/api/page-events")).toHaveLength(1));
    await new Promise((resolve) => setTimeout(resolve, 200));
    expect(server.requests.filter((r) => r.path === "/api/page-events")).toHaveLength(1);
    off();
  });
});
