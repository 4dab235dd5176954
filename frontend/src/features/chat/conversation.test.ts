import { beforeEach, describe, expect, it } from "vitest";
import { QueryClient } from "@tanstack/react-query";
import { installFakeBridge } from "../../../tests/fakeBridge";
import { GREETING, useChatStore } from "@/state/chatStore";
import { queries } from "@/state/queries";
import { continueConversation, sendChatTurn } from "./conversation";

let client: QueryClient;

beforeEach(() => {
  client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  useChatStore.setState({ currentSessionId: null, messages: [GREETING], isLoading: false, error: null, rateLimitFallback: null });
});

const stale = (key: readonly unknown[]) => client.getQueryState(key)?.isInvalidated;

describe("a chat turn", () => {
  it("the first question creates the session, then one call stores and asks it; the sessions list reads again", async () => {
    const bridge = installFakeBridge({
      CreateChatSession: () => "s1",
      SendChatTurn: () => ({ response: "Farm motes.", provider: "rag", rateLimited: false, fallback: false }),
    });
    client.setQueryData(queries.chatSessions().queryKey, []);
    client.setQueryData(queries.chatMessages("s1").queryKey, []);
    await sendChatTurn(client, "Where to farm?", "ah");
    expect(bridge.names()).toEqual(["CreateChatSession", "SendChatTurn"]);
    expect(bridge.calls[0]!.args).toEqual(["Where to farm?"]);
    expect(bridge.calls[1]!.args).toEqual(["s1", "Where to farm?", [{ role: "assistant", content: GREETING.content }], "ah"]);
    expect(stale(queries.chatSessions().queryKey)).toBe(true);
    expect(stale(queries.chatMessages("s1").queryKey)).toBe(true);
    const state = useChatStore.getState();
    expect(state.currentSessionId).toBe("s1");
    expect(state.messages).toEqual([GREETING, { role: "user", content: "Where to farm?" }, { role: "assistant", content: "Farm motes.", provider: "rag" }]);
    expect(state.isLoading).toBe(false);
  });

  it("the open session takes the next question in a single call; empty text sends nothing", async () => {
    useChatStore.setState({ currentSessionId: "open" });
    const bridge = installFakeBridge({ SendChatTurn: () => ({ response: "ok", provider: "groq" }) });
    await sendChatTurn(client, "   ");
    expect(bridge.calls).toHaveLength(0);
    await sendChatTurn(client, "hi");
    expect(bridge.names()).toEqual(["SendChatTurn"]);
    expect(bridge.calls[0]!.args).toEqual(["open", "hi", [{ role: "assistant", content: GREETING.content }], ""]);
  });

  it("refuses a second question while one runs", async () => {
    let release: (v: unknown) => void = () => {};
    const bridge = installFakeBridge({
      CreateChatSession: () => "s",
      SendChatTurn: () => new Promise((r) => (release = r)),
    });
    const first = sendChatTurn(client, "one");
    await new Promise((r) => setTimeout(r, 0));
    await sendChatTurn(client, "two");
    release({ response: "a", provider: "rag" });
    await first;
    expect(bridge.names().filter((n) => n === "SendChatTurn")).toHaveLength(1);
  });

  it("a failure is the chat's error; the stored question still refreshes the sessions", async () => {
    installFakeBridge({ CreateChatSession: () => "s", SendChatTurn: () => Promise.reject("all providers failed") });
    client.setQueryData(queries.chatSessions().queryKey, []);
    await sendChatTurn(client, "hi");
    expect(useChatStore.getState()).toMatchObject({ error: "all providers failed", isLoading: false });
    expect(stale(queries.chatSessions().queryKey)).toBe(true);
  });

  it("notes a rate-limited answer's fallback provider", async () => {
    installFakeBridge({
      CreateChatSession: () => "s",
      SendChatTurn: () => ({ response: "a", provider: "groq", rateLimited: true, fallback: true }),
    });
    await sendChatTurn(client, "hi");
    expect(useChatStore.getState().rateLimitFallback).toBe("groq");
  });
});

describe("continuing a stored conversation", () => {
  it("shows its messages, read through the cache", async () => {
    const bridge = installFakeBridge({
      GetChatMessages: () => [{ id: 1, sessionId: "s9", role: "user", content: "Hi", createdAt: 0 }],
    });
    await continueConversation(client, "s9");
    await continueConversation(client, "s9");
    expect(bridge.names()).toEqual(["GetChatMessages"]);
    expect(useChatStore.getState()).toMatchObject({ currentSessionId: "s9", messages: [{ role: "user", content: "Hi" }] });
  });

  it("a failed read is the chat's error", async () => {
    installFakeBridge({ GetChatMessages: () => Promise.reject("database is locked") });
    await continueConversation(client, "s9");
    expect(useChatStore.getState()).toMatchObject({ currentSessionId: null, error: "database is locked" });
  });
});
