import { beforeEach, describe, expect, it } from "vitest";
import { screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { installFakeBridge } from "../../../tests/fakeBridge";
import { renderView, type ProgramData } from "../../../tests/views/renderView";
import type { AccountData, MarketTrend } from "@/bridge";
import { useAppStore } from "@/state/appStore";
import { GREETING, useChatStore } from "@/state/chatStore";
import { initialHistory } from "@/state/navigation";
import OverviewView from "./OverviewView";

const now = Math.floor(Date.now() / 1000);
const account: AccountData = {
  totalGold: 123_456_789,
  lastSync: now,
  addonVersion: "1",
  characters: {
    "Ann-R": {
      name: "Ann", realm: "R", class: "MAGE", race: "Human", level: 70, faction: "Alliance", money: 100_000_000,
      bags: {}, equipment: {}, professions: {}, lastUpdate: 0,
      cooldowns: { Transmute: { spellId: 1, readyAt: now + 3700, remaining: 3700, ready: false }, Mooncloth: { spellId: 2, readyAt: 0, remaining: 0, ready: true } },
    },
    "Bob-R": { name: "Bob", realm: "R", class: "ROGUE", race: "Human", level: 70, faction: "Alliance", money: 23_456_789, bags: {}, equipment: {}, professions: {}, cooldowns: {}, lastUpdate: 0 },
  },
};
const trend = (itemId: number, changePercent: number): MarketTrend => ({ itemId, name: `Item ${itemId}`, category: "", oldPrice: 10_000, newPrice: 12_000, changePercent });
const providers = [{ name: "claude", label: "Claude Code", installed: true, isApi: false, hasApiKey: false, description: "" }];
const data: ProgramData = {
  account,
  providers,
  selectedProvider: "claude",
  phaseInfo: { currentPhase: { id: "p1", name: "Phase 1", shortName: "P1", status: "current", majorContent: ["Karazhan", "Gruul's Lair", "Magtheridon"] }, nextPhase: null, nextPhaseETA: "", daysUntilNext: null },
};

beforeEach(() => {
  useAppStore.setState({ ...initialHistory });
  useChatStore.setState({ currentSessionId: null, messages: [GREETING], isLoading: false, error: null });

});

function install(trends: MarketTrend[] = Array.from({ length: 12 }, (_, i) => trend(i, i % 2 ? 11 : -11))) {
  return installFakeBridge({
    GetMarketTrends: () => trends,
    GetInventoryValuation: () => [
      { character: "Ann-R", bagValue: 50_000_000, bankValue: 20_000_000, totalValue: 70_000_000, itemCount: 2, topItems: [
        { itemId: 1, name: "Primal Fire", count: 20, unitPrice: 2_000_000, totalValue: 40_000_000, location: "Bag 0", character: "Ann-R" },
        { itemId: 2, name: "Fel Iron Ore", count: 30, unitPrice: 1_000_000, totalValue: 30_000_000, location: "Bank 5", character: "Ann-R" },
      ] },
    ],
    RefreshProviders: () => ({ providers, currentProvider: "claude", switched: false, switchedTo: "" }),
    CreateChatSession: () => "s1",
    SendChatTurn: () => ({ response: "Farm motes.", provider: "Claude Code", sources: [], suggestedActions: null, fallback: false, rateLimited: false }),
    GetChatSessions: () => [],
  });
}

describe("Overview", () => {
  it("shows the four cards: gold, 12 trending at ±11 %, inventory value and ready cooldowns", async () => {
    install();
    renderView(<OverviewView />, data);
    expect(screen.getByText("What can I help with?")).toBeInTheDocument();
    expect(screen.getByText("P1 — Karazhan, Gruul's Lair")).toBeInTheDocument();
    expect(screen.getByText("12,345g")).toBeInTheDocument();
    expect(await screen.findByText("12 trending")).toBeInTheDocument();
    expect(await screen.findByText("7,000g")).toBeInTheDocument();
    expect(screen.getByText("1 ready")).toBeInTheDocument();
  });

  it("cards expand one at a time", async () => {
    install();
    const user = userEvent.setup();
    renderView(<OverviewView />, data);
    await screen.findByText("12 trending");
    await user.click(screen.getByRole("button", { name: /Total Gold/ }));
    expect(screen.getByText("Ann")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: /Cooldowns/ }));
    expect(screen.queryByText("Bob")).not.toBeInTheDocument();
    expect(screen.getByText("Ready")).toBeInTheDocument();
    expect(screen.getByText("1h 1m")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: /Inventory Value/ }));
    expect(screen.getByText("20x Primal Fire")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Browse full inventory" }));
    expect(useAppStore.getState().activeTab).toBe("inventory");
  });

  it("market movers without trends ask for scans", async () => {
    install([]);
    const user = userEvent.setup();
    renderView(<OverviewView />, data);
    await screen.findByText("0 trending");
    await user.click(screen.getByRole("button", { name: /Market Movers/ }));
    expect(screen.getByText("Need at least 2 AH scans to show trends")).toBeInTheDocument();
  });

  it("a quick action sends at once with its advisor type", async () => {
    const fake = install();
    const user = userEvent.setup();
    renderView(<OverviewView />, data);
    await user.click(screen.getByRole("button", { name: "Upgrade my gear" }));
    await waitFor(() => expect(fake.names()).toContain("SendChatTurn"));
    expect(fake.calls.find((c) => c.name === "SendChatTurn")!.args.slice(0, 2)).toEqual(["s1", "Upgrade my gear"]);
    expect(fake.calls.find((c) => c.name === "SendChatTurn")!.args[3]).toBe("gear");
    expect(await screen.findByText("Farm motes.")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: /Continue in AI Advisor/ })).toBeInTheDocument();
  });
});
