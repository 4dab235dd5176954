import { beforeEach, describe, expect, it, vi } from "vitest";
import { screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { installFakeBridge } from "../../../tests/fakeBridge";
import { renderView, type ProgramData } from "../../../tests/views/renderView";
import type { ProviderInfo } from "@/bridge";
import { GREETING, useChatStore } from "@/state/chatStore";
import { useChatLayoutStore } from "@/state/chatLayoutStore";
import { ChatPanel } from "./ChatPanel";

const providers: ProviderInfo[] = [
  { name: "claude", label: "Claude Code CLI", installed: true, isApi: false, hasApiKey: false, description: "" },
  { name: "rag", label: "Velmora AI (Free)", installed: true, isApi: false, hasApiKey: false, description: "" },
];

beforeEach(() => {
  installFakeBridge({
    RefreshProviders: () => ({ providers, currentProvider: "claude", switched: false, switchedTo: "" }),
    CreateChatSession: () => "s1",
    SendChatTurn: () => ({ response: "Farm **motes**.", provider: "Claude Code", rateLimited: false, fallback: false }),
    GetChatSessions: () => [],
  });
  data = { providers, selectedProvider: "claude" };
  useChatStore.setState({ currentSessionId: null, messages: [GREETING], isLoading: false, error: null, rateLimitFallback: null });
  useChatLayoutStore.setState({ isCollapsed: false, isFullscreen: false });
});

let data: ProgramData;
const GEAR_INTRO = "Hello! I'm your gear advisor. Ask me about **BiS lists**.";

describe("side chat panel", () => {
  it("shows title and provider label; a suggestion fills the input; a question goes to the shared chat with the advisor type", async () => {
    const bridge = installFakeBridge({
      RefreshProviders: () => ({ providers, currentProvider: "claude", switched: false, switchedTo: "" }),
      CreateChatSession: () => "s1",
      SendChatTurn: () => ({ response: "Farm **motes**.", provider: "Claude Code" }),
      GetChatSessions: () => [],
    });
    renderView(<ChatPanel title="Gear Advisor" placeholder="Ask about gear, BiS, stats..." advisorType="gear" introText={GEAR_INTRO} suggestions={["Best in slot?", "Stat priority"]} />, data);
    expect(screen.getByRole("heading", { name: "Gear Advisor" })).toBeInTheDocument();
    expect(screen.getByText("Claude Code CLI")).toBeInTheDocument();
    expect(screen.getByText("BiS lists").tagName).toBe("STRONG");
    expect(screen.queryByText(GREETING.content)).toBeNull();

    await userEvent.click(screen.getByRole("button", { name: "Stat priority" }));
    const field = screen.getByRole("textbox", { name: "Ask about gear, BiS, stats..." });
    expect(field).toHaveValue("Stat priority");
    expect(field).toHaveFocus();
    await userEvent.type(field, "{Enter}");

    await waitFor(() => expect(screen.getByText("motes")).toBeInTheDocument());
    const send = bridge.calls.find((c) => c.name === "SendChatTurn")!;
    expect(send.args[0]).toBe("s1");
    expect(send.args[1]).toBe("Stat priority");
    expect(send.args[3]).toBe("gear");
    expect(screen.queryByText("Hello! I'm your gear advisor.", { exact: false })).toBeNull();
    expect(screen.queryByText(GREETING.content)).toBeNull();
  });

  it("a view's own conversation replaces the shared one", async () => {
    const onSend = vi.fn();
    renderView(
      <ChatPanel
        title="Raid Advisor"
        placeholder="Ask about your parses, rotations, gear..."
        messages={[{ role: "assistant", content: "Hello! I'm your Raid Advisor." }]}
        onSend={onSend}
        isLoading
        error="Error text"
      />,
      data,
    );
    expect(screen.getByText("Hello! I'm your Raid Advisor.")).toBeInTheDocument();
    expect(screen.queryByText(GREETING.content)).toBeNull();
    expect(screen.getByText("The advisor is typing")).toBeInTheDocument();
    expect(screen.getByRole("alert")).toHaveTextContent("Error text");
    expect(screen.getByRole("button", { name: "Send message" })).toBeDisabled();
  });

  it("not configured: the hint instead of the conversation, input disabled", () => {
    data.providers = providers.map((p) => ({ ...p, installed: false }));
    installFakeBridge({ RefreshProviders: () => new Promise(() => {}) });
    renderView(<ChatPanel title="Advisor" placeholder="Ask about farming, flipping, crafting..." notConfiguredText="Install Claude Code CLI or add an API key to enable chat." />, data);
    expect(screen.getByText("AI Advisor not configured")).toBeInTheDocument();
    expect(screen.getByText("Install Claude Code CLI or add an API key to enable chat.")).toBeInTheDocument();
    expect(screen.queryByText(GREETING.content)).toBeNull();
    expect(screen.getByRole("textbox")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Send message" })).toBeDisabled();
  });

  it("collapses to a strip, expands again, and goes full screen until Escape", async () => {
    renderView(<ChatPanel title="Advisor" placeholder="Ask..." />, data);
    await userEvent.click(screen.getByRole("button", { name: "Collapse chat" }));
    expect(screen.queryByRole("textbox")).toBeNull();
    await userEvent.click(screen.getByRole("button", { name: "Expand chat" }));
    await userEvent.click(screen.getByRole("button", { name: "Full screen chat" }));
    expect(useChatLayoutStore.getState().isFullscreen).toBe(true);
    expect(screen.getByRole("complementary", { name: "Advisor" })).toHaveClass("fixed");
    await userEvent.click(screen.getByRole("textbox"));
    await userEvent.keyboard("{Escape}");
    expect(useChatLayoutStore.getState().isFullscreen).toBe(false);
  });
});
