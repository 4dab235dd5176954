import { beforeEach, describe, expect, it } from "vitest";
import { installFakeBridge } from "../../tests/fakeBridge";
import { GREETING, sessionTitle, useChatStore } from "./chatStore";

beforeEach(() => useChatStore.setState({ currentSessionId: null, messages: [GREETING], isLoading: false, error: null }));

describe("sending a question", () => {
  it("creates a session, saves the question, asks, saves the answer and reloads the sessions, in that order", async () => {
    const bridge = installFakeBridge({
      CreateChatSession: () => "s1",
      SendChatMessage: () => ({ response: "Farm motes.", provider: "rag", rateLimited: false, fallback: false }),
      GetChatSessions: () => [],
    });
    await useChatStore.getState().sendMessage("Where to farm?", "ah");
    await Promise.resolve();
    expect(bridge.names()).toEqual(["CreateChatSession", "SaveChatMessage", "SendChatMessage", "SaveChatMessage", "GetChatSessions"]);
    expect(bridge.calls[1]!.args).toEqual(["s1", "user", "Where to farm?", ""]);
    expect(bridge.calls[2]!.args).toEqual([
      "Where to farm?",
      [{ role: "assistant", content: GREETING.content }],
      "ah",
      "s1",
    ]);
    expect(bridge.calls[3]!.args).toEqual(["s1", "assistant", "Farm motes.", "rag"]);
    const state = useChatStore.getState();
    expect(state.messages.map((m) => m.role)).toEqual(["assistant", "user", "assistant"]);
    expect(state.isLoading).toBe(false);
  });

  it("reuses the open session and ignores empty text", async () => {
    useChatStore.setState({ currentSessionId: "open" });
    const bridge = installFakeBridge({ SendChatMessage: () => ({ response: "ok", provider: "groq" }) });
    await useChatStore.getState().sendMessage("   ");
    expect(bridge.calls).toHaveLength(0);
    await useChatStore.getState().sendMessage("hi");
    expect(bridge.names()[0]).toBe("SaveChatMessage");
  });

  it("refuses a second send while one runs", async () => {
    let release: (v: unknown) => void = () => {};
    const bridge = installFakeBridge({
      CreateChatSession: () => "s",
      SendChatMessage: () => new Promise((r) => (release = r)),
    });
    const first = useChatStore.getState().sendMessage("one");
    await new Promise((r) => setTimeout(r, 0));
    await useChatStore.getState().sendMessage("two");
    release({ response: "a", provider: "rag" });
    await first;
    expect(bridge.names().filter((n) => n === "SendChatMessage")).toHaveLength(1);
  });

  it("stores a failure as the chat error and ends loading", async () => {
    installFakeBridge({ CreateChatSession: () => "s", SendChatMessage: () => Promise.reject("all providers failed") });
    await useChatStore.getState().sendMessage("hi");
    expect(useChatStore.getState()).toMatchObject({ error: "all providers failed", isLoading: false });
  });

  it("notes a rate-limited answer's fallback provider", async () => {
    installFakeBridge({
      CreateChatSession: () => "s",
      SendChatMessage: () => ({ response: "a", provider: "groq", rateLimited: true, fallback: true }),
    });
    await useChatStore.getState().sendMessage("hi");
    expect(useChatStore.getState().rateLimitFallback).toBe("groq");
  });
});

describe("sessions", () => {
  it("loading a session without messages shows the greeting; deleting the open one starts a new chat", async () => {
    installFakeBridge({ GetChatMessages: () => [], GetChatSessions: () => [] });
    await useChatStore.getState().loadSession("s9");
    expect(useChatStore.getState()).toMatchObject({ currentSessionId: "s9", messages: [GREETING] });
    await useChatStore.getState().deleteSession("s9");
    expect(useChatStore.getState().currentSessionId).toBeNull();
  });

  it.each([
    ["a".repeat(60), `${"a".repeat(50)}...`],
    ["a".repeat(50), "a".repeat(50)],
    ["short", "short"],
  ])("title of %s", (message, title) => expect(sessionTitle(message)).toBe(title));
});
