import { beforeEach, describe, expect, it } from "vitest";
import { screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { installFakeBridge } from "../../../tests/fakeBridge";
import { renderView } from "../../../tests/views/renderView";
import type { ProviderInfo } from "@/bridge";
import { useChatStore } from "@/state/chatStore";
import { useSettingsStore } from "@/state/settingsStore";
import { ProviderNotes } from "./ProviderNotes";

function provider(name: string, extra: Partial<ProviderInfo> = {}): ProviderInfo {
  return { name, label: name, installed: true, isApi: false, hasApiKey: false, description: "", ...extra };
}

const usable = [provider("claude", { installed: false }), provider("rag")];
const unusable = [provider("claude", { installed: false }), provider("rag", { installed: false }), provider("groq", { isApi: true })];

const NOT_CONFIGURED = "AI Advisor not configured";
const OFFER = "Get better AI responses for free —";
const UPGRADED = "Upgraded! Now using a better AI provider.";

beforeEach(() => {
  installFakeBridge({ GetAvailableProviders: () => new Promise(() => {}), GetLLMProvider: () => new Promise(() => {}) });
  useSettingsStore.setState({ isSettingsOpen: false, lastAutoSwitch: null });
  useChatStore.setState({ rateLimitFallback: null });
});

describe("provider notes", () => {
  it.each([
    ["nothing usable", unusable, "rag", null, null, [NOT_CONFIGURED], [OFFER, UPGRADED]],
    ["an API key makes it usable", [provider("groq", { isApi: true, hasApiKey: true })], "groq", null, null, [], [NOT_CONFIGURED, OFFER]],
    ["the hosted service selected", usable, "rag", null, null, [OFFER], [NOT_CONFIGURED, UPGRADED]],
    ["after an automatic switch", usable, "claude", "claude", null, [UPGRADED], [OFFER]],
    ["another provider selected", usable, "claude", null, null, [], [OFFER, UPGRADED]],
    ["a rate-limited answer", usable, "claude", null, "Groq", ["Rate limited — this response used Groq instead."], [OFFER]],
    ["providers not read yet", [], "", null, null, [], [NOT_CONFIGURED]],
  ])("%s", (_case, providers, selected, switched, fallback, shown, hidden) => {
    useSettingsStore.setState({ lastAutoSwitch: switched });
    useChatStore.setState({ rateLimitFallback: fallback });
    // An empty row: the program has not answered yet.
    const data = providers.length > 0 ? { providers, selectedProvider: selected } : {};
    const { container } = renderView(<ProviderNotes />, data);
    for (const text of shown) expect(container).toHaveTextContent(text);
    for (const text of hidden) expect(container).not.toHaveTextContent(text);
  });

  it("not configured shows the panel's hint and opens the settings", async () => {
    renderView(<ProviderNotes notConfiguredText="Install Claude Code CLI or add an API key." />, { providers: unusable, selectedProvider: "rag" });
    expect(screen.getByText("Install Claude Code CLI or add an API key.")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Open Settings" }));
    expect(useSettingsStore.getState().isSettingsOpen).toBe(true);
  });

  it("the free-upgrade offer opens the settings", async () => {
    renderView(<ProviderNotes />, { providers: usable, selectedProvider: "rag" });
    await userEvent.click(screen.getByRole("button", { name: "Install in Settings" }));
    expect(useSettingsStore.getState().isSettingsOpen).toBe(true);
  });

  it("a conversation of its own passes its own rate-limit note", () => {
    useChatStore.setState({ rateLimitFallback: "Groq" });
    const { container } = renderView(<ProviderNotes rateLimitFallback={null} />, { providers: usable, selectedProvider: "claude" });
    expect(container).not.toHaveTextContent("Rate limited");
  });
});
