import { beforeEach, describe, expect, it } from "vitest";
import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { installFakeBridge } from "../../../tests/fakeBridge";
import { renderView } from "../../../tests/views/renderView";
import type { ChatSession } from "@/bridge";
import { GREETING, useChatStore } from "@/state/chatStore";
import { useAppStore } from "@/state/appStore";
import { initialHistory } from "@/state/navigation";
import ChatHistoryView from "./ChatHistoryView";

const now = Math.floor(Date.now() / 1000);
let sessions: ChatSession[];

beforeEach(() => {
  sessions = [
    { id: "a", title: "Alchemy levelling", createdAt: now - 900, updatedAt: now - 30 },
    { id: "b", title: "Primal Might profits", createdAt: now - 9000, updatedAt: now - 7200 },
    { id: "c", title: "Karazhan keys", createdAt: now - 90000, updatedAt: now - 86400 * 2 },
  ];
  installFakeBridge({
    GetChatSessions: () => sessions,
    GetChatMessages: (id) =>
      id === "a"
        ? [
            { id: 1, sessionId: "a", role: "user", content: "How to level alchemy?", createdAt: now - 60 },
            { id: 2, sessionId: "a", role: "assistant", content: "Use **herbs**.", provider: "claude", createdAt: now - 30 },
          ]
        : [],
    DeleteChatSession: (id) => {
      sessions = sessions.filter((s) => s.id !== id);
      return null;
    },
  });
  useChatStore.setState({ currentSessionId: null, messages: [GREETING], error: null });
  useAppStore.setState({ ...initialHistory });
});

const selectedTitle = () => within(screen.getByRole("region", { name: "Chat" })).getByRole("heading").textContent;

describe("Chat History", () => {
  it("lists sessions with relative times and opens the first one", async () => {
    renderView(<ChatHistoryView />);
    expect(await screen.findByText("3 chats")).toBeInTheDocument();
    expect(screen.getByText("Just now")).toBeInTheDocument();
    expect(screen.getByText("2h ago")).toBeInTheDocument();
    expect(screen.getByText("2d ago")).toBeInTheDocument();
    expect(selectedTitle()).toBe("Alchemy levelling");
    expect(await screen.findByText("via claude")).toBeInTheDocument();
    expect(screen.getByText("herbs")).toBeInTheDocument();
  });

  it("deleting the selected chat selects the next remaining one", async () => {
    const user = userEvent.setup();
    renderView(<ChatHistoryView />);
    await screen.findByText("3 chats");
    await user.click(screen.getByText("Primal Might profits"));
    expect(selectedTitle()).toBe("Primal Might profits");
    expect(await screen.findByText("No messages in this chat")).toBeInTheDocument();

    const list = () => screen.getByRole("list", { name: "Chats" });
    const row = within(list()).getByText("Primal Might profits").closest("li")!;
    await user.click(within(row).getByRole("button", { name: "Delete chat" }));
    await waitFor(() => expect(screen.getByText("2 chats")).toBeInTheDocument());
    expect(selectedTitle()).toBe("Karazhan keys");

    const last = within(list()).getByText("Karazhan keys").closest("li")!;
    await user.click(within(last).getByRole("button", { name: "Delete chat" }));
    await waitFor(() => expect(screen.getByText("1 chats")).toBeInTheDocument());
    expect(selectedTitle()).toBe("Alchemy levelling");
  });

  it("deleting the conversation the advisor shows starts a new chat there", async () => {
    useChatStore.setState({ currentSessionId: "a", messages: [GREETING, { role: "user", content: "How to level alchemy?" }] });
    const user = userEvent.setup();
    renderView(<ChatHistoryView />);
    await screen.findByText("3 chats");
    const row = within(screen.getByRole("list", { name: "Chats" })).getByText("Alchemy levelling").closest("li")!;
    await user.click(within(row).getByRole("button", { name: "Delete chat" }));
    await waitFor(() => expect(useChatStore.getState().currentSessionId).toBeNull());
    expect(useChatStore.getState().messages).toEqual([GREETING]);
  });

  it("continues a chat in the advisor", async () => {
    const user = userEvent.setup();
    renderView(<ChatHistoryView />);
    await screen.findByText("3 chats");
    await user.click(screen.getByRole("button", { name: "Continue" }));
    expect(useAppStore.getState().activeTab).toBe("advisor");
    await waitFor(() => expect(useChatStore.getState().currentSessionId).toBe("a"));
    expect(useChatStore.getState().messages.map((m) => m.content)).toEqual(["How to level alchemy?", "Use **herbs**."]);
  });

  it("without sessions shows the empty states", async () => {
    sessions = [];
    renderView(<ChatHistoryView />);
    expect(await screen.findByText("No chat history yet")).toBeInTheDocument();
    expect(screen.getByText("Start a conversation!")).toBeInTheDocument();
    expect(screen.getByText("Select a chat to view")).toBeInTheDocument();
    await userEvent.setup().click(screen.getByRole("button", { name: "Or start a new conversation" }));
    expect(useAppStore.getState().activeTab).toBe("advisor");
  });
});
