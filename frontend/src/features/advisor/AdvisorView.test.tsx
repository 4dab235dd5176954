import { beforeEach, describe, expect, it } from "vitest";
import { screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { installFakeBridge } from "../../../tests/fakeBridge";
import { renderView } from "../../../tests/views/renderView";
import { queries } from "@/state/queries";
import { useAppStore } from "@/state/appStore";
import { GREETING, useChatStore } from "@/state/chatStore";
import { initialHistory } from "@/state/navigation";
import AdvisorView from "./AdvisorView";

const providers = [{ name: "claude", label: "Claude Code", installed: true, isApi: false, hasApiKey: false, description: "" }];

beforeEach(() => {
  useAppStore.setState({ ...initialHistory });
  useChatStore.setState({ currentSessionId: null, messages: [GREETING], isLoading: false, error: null });
});

describe("Advisor", () => {
  it("suggestions fill the input; a question goes without an advisor type; answers name their provider; the title comes from the stored session", async () => {
    let stored: { id: string; title: string; createdAt: number; updatedAt: number }[] = [];
    const fake = installFakeBridge({
      RefreshProviders: () => ({ providers, currentProvider: "claude", switched: false, switchedTo: "" }),
      GetChatSessions: () => stored,
      CreateChatSession: (title) => {
        stored = [{ id: "s1", title: title as string, createdAt: 0, updatedAt: 0 }];
        return "s1";
      },
      SendChatTurn: () => ({ response: "Shadowmoon Valley.", provider: "claude", sources: [], suggestedActions: null, fallback: false, rateLimited: false }),
    });
    const user = userEvent.setup();
    const { client } = renderView(<AdvisorView />, { providers, selectedProvider: "claude" });
    expect(screen.getByText("Gold Making Advisor")).toBeInTheDocument();
    expect(screen.getByText("Ask me anything about making gold!")).toBeInTheDocument();
    await waitFor(() => expect(fake.names()).toContain("GetChatSessions"));
    await user.click(screen.getByRole("button", { name: "Where should I farm Primal Fire?" }));
    const input = screen.getByRole("textbox", { name: "Ask about gold-making strategies..." });
    expect(input).toHaveValue("Where should I farm Primal Fire?");
    await user.type(input, "{Enter}");
    expect(await screen.findByText("Shadowmoon Valley.")).toBeInTheDocument();
    expect(screen.getByText("via claude")).toBeInTheDocument();
    expect(fake.calls.find((c) => c.name === "SendChatTurn")!.args[3]).toBe("");
    await waitFor(() => expect(screen.getAllByText("Where should I farm Primal Fire?").length).toBeGreaterThan(1));
    expect(fake.names().filter((n) => n === "GetChatSessions")).toHaveLength(2);
    expect(client.getQueryData(queries.chatSessions().queryKey)).toEqual(stored);
    await user.click(screen.getByRole("button", { name: "History" }));
    expect(useAppStore.getState().activeTab).toBe("chathistory");
  });
});
