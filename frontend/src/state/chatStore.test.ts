import { beforeEach, describe, expect, it } from "vitest";
import { GREETING, sessionTitle, useChatStore } from "./chatStore";

beforeEach(() => useChatStore.setState({ currentSessionId: null, messages: [GREETING], isLoading: false, error: null }));

describe("the conversation on screen", () => {
  it("a stored session shows its messages with their providers; one without messages shows the greeting", () => {
    useChatStore.getState().showSession("s1", [
      { id: 1, sessionId: "s1", role: "user", content: "Where to farm?", createdAt: 0 },
      { id: 2, sessionId: "s1", role: "assistant", content: "Nagrand.", provider: "groq", createdAt: 1 },
    ]);
    expect(useChatStore.getState()).toMatchObject({
      currentSessionId: "s1",
      messages: [
        { role: "user", content: "Where to farm?" },
        { role: "assistant", content: "Nagrand.", provider: "groq" },
      ],
    });
    useChatStore.getState().showSession("s9", []);
    expect(useChatStore.getState()).toMatchObject({ currentSessionId: "s9", messages: [GREETING] });
  });

  it("a new chat forgets the session and the error", () => {
    useChatStore.setState({ currentSessionId: "s1", error: "no answer" });
    useChatStore.getState().newChat();
    expect(useChatStore.getState()).toMatchObject({ currentSessionId: null, messages: [GREETING], error: null });
  });

  it.each([
    ["a".repeat(60), `${"a".repeat(50)}...`],
    ["a".repeat(50), "a".repeat(50)],
    ["short", "short"],
  ])("title of %s", (message, title) => expect(sessionTitle(message)).toBe(title));
});
