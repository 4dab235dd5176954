import { beforeEach, describe, expect, it } from "vitest";
import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { installFakeBridge } from "../../../tests/fakeBridge";
import { renderView, type ProgramData } from "../../../tests/views/renderView";
import type { AccountData } from "@/bridge";
import { useChatLayoutStore } from "@/state/chatLayoutStore";
import { encounterRankings, fightSummary, parses, zones } from "./testing";
import RaidAdvisorView from "./RaidAdvisorView";

const account: AccountData = {
  totalGold: 0,
  lastSync: 0,
  addonVersion: "1",
  characters: {
    "Arthas-Living Flame": {
      name: "Arthas", realm: "Living Flame", class: "WARRIOR", race: "Human", level: 70, faction: "Alliance", money: 0,
      bags: {}, equipment: {}, professions: {}, cooldowns: {}, lastUpdate: 0,
    },
  },
};

let data: ProgramData;
const providers = [{ name: "claude", label: "Claude Code", installed: true, isApi: false, hasApiKey: false, description: "" }];

function bridge(connected = true) {
  return installFakeBridge({
    WCLCheckHealth: () => ({ configured: true, connected }),
    WCLGetZones: () => zones,
    WCLGetCharacterParses: () => parses,
    WCLGetEncounterRankings: () => encounterRankings,
    WCLGetFightSummary: () => fightSummary,
    RefreshProviders: () => ({ providers, currentProvider: "claude", switched: false, switchedTo: "" }),
    SendChatMessage: () => ({ response: "Use **Whirlwind**.", provider: "claude", sources: [], suggestedActions: null, fallback: false, rateLimited: false }),
  });
}

beforeEach(() => {
  data = { account, mainCharacter: "Arthas-Living Flame", providers, selectedProvider: "claude" };
  useChatLayoutStore.setState({ isCollapsed: false, isFullscreen: false });
});

describe("Raid Advisor", () => {
  it("without Warcraft Logs says it is not connected", async () => {
    bridge(false);
    renderView(<RaidAdvisorView />, data);
    expect(await screen.findByText("Warcraft Logs Not Connected")).toBeInTheDocument();
    expect(screen.getByText("The Raid Advisor needs Warcraft Logs API credentials to fetch your parse data.")).toBeInTheDocument();
    expect(screen.getByText("Contact the app developer to configure WCL integration.")).toBeInTheDocument();
  });

  it("groups the main character's parses by zone and cycles the sort", async () => {
    const fake = bridge();
    const user = userEvent.setup();
    renderView(<RaidAdvisorView />, data);
    expect(await screen.findByText("Attumen the Huntsman")).toBeInTheDocument();
    expect(fake.calls.find((c) => c.name === "WCLGetCharacterParses")?.args).toEqual(["us", "living-flame", "Arthas", 0, "dps"]);
    expect(screen.getByText("3 parses across 2 zones")).toBeInTheDocument();
    const zoneNames = () => screen.getAllByRole("button", { expanded: true }).map((b) => b.textContent);
    expect(zoneNames()[0]).toContain("Karazhan");
    await user.click(screen.getByRole("button", { name: "Sort: Most Active" }));
    expect(zoneNames()[0]).toContain("Gruul's Lair / Magtheridon");
    expect(screen.getByRole("button", { name: "Sort: Best Parse" })).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Sort: Best Parse" }));
    expect(screen.getByRole("button", { name: "Sort: Zone Name" })).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Sort: Zone Name" }));
    expect(screen.getByRole("button", { name: "Sort: Most Active" })).toBeInTheDocument();
  });

  it("opens an encounter, sorts its kills and opens a fight", async () => {
    bridge();
    const user = userEvent.setup();
    renderView(<RaidAdvisorView />, data);
    await user.click(await screen.findByText("Attumen the Huntsman"));
    expect(await screen.findByText("All Kills (3)")).toBeInTheDocument();
    expect(screen.getByText("Best DPS")).toBeInTheDocument();
    expect(screen.getByText("Median DPS")).toBeInTheDocument();
    expect(screen.getByText("Median DPS").nextSibling).toHaveTextContent("1.2K");
    expect(screen.getByText("Fastest Kill").nextSibling).toHaveTextContent("1:35");
    const firstGuild = () => within(screen.getAllByRole("row")[1]!).getAllByRole("cell")[1]!.textContent;
    expect(firstGuild()).toBe('Knights, of "Dawn"');
    await user.click(screen.getByRole("button", { name: "Duration" }));
    expect(within(screen.getAllByRole("row")[1]!).getAllByRole("cell")[5]!.textContent).toBe("2:10");
    expect(screen.getAllByTitle(/Historical: 97% of 5120 parses/)).toHaveLength(1);

    await user.click(screen.getByText("Knights, of \"Dawn\""));
    expect(await screen.findByRole("tab", { name: "Damage Done" })).toHaveAttribute("aria-selected", "true");
    expect(screen.getByText("Kill")).toBeInTheDocument();
    expect(screen.getByText("Arthas - Ability Breakdown")).toBeInTheDocument();
    await user.click(screen.getByText("Bob"));
    expect(screen.getByText("Bob - Ability Breakdown")).toBeInTheDocument();
    await user.click(screen.getByRole("tab", { name: "Healing Done" }));
    expect(screen.getByText("No report data available")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Back to Overview" }));
    expect(await screen.findByText("All Kills (3)")).toBeInTheDocument();
  });

  it("the raid chat sends its context and keeps to itself", async () => {
    const fake = bridge();
    const user = userEvent.setup();
    renderView(<RaidAdvisorView />, data);
    await user.click(await screen.findByText("Attumen the Huntsman"));
    await screen.findByText("All Kills (3)");
    await user.click(screen.getByRole("button", { name: "Ask how to improve on Attumen the Huntsman" }));
    await waitFor(() => expect(fake.names()).toContain("SendChatMessage"));
    const [message, history, type, session] = fake.calls.find((c) => c.name === "SendChatMessage")!.args as [string, { role: string }[], string, string];
    expect(message).toBe(
      "[Context: Character: Arthas (Warrior)\nBoss: Attumen the Huntsman\nRaid: Karazhan\nParse: 99.4% (6 kills)\nBest DPS: 1.5K\n\nRecent kills:\n- 1.5K DPS (99%)\n- 1.2K DPS (80%)\n- 900 DPS (60%)]\n\nUser question: How can I improve my DPS on Attumen the Huntsman?",
    );
    expect(history).toHaveLength(1);
    expect([type, session]).toEqual(["raid", ""]);
    expect(await screen.findByText("Whirlwind")).toBeInTheDocument();
    expect(fake.names()).not.toContain("CreateChatSession");
  });

  it("a failed answer appears as an error message", async () => {
    installFakeBridge({
      WCLCheckHealth: () => ({ configured: true, connected: true }),
      WCLGetZones: () => zones,
      WCLGetCharacterParses: () => parses,
      RefreshProviders: () => ({ providers, currentProvider: "claude", switched: false, switchedTo: "" }),
      SendChatMessage: () => Promise.reject("all providers failed"),
    });
    const user = userEvent.setup();
    renderView(<RaidAdvisorView />, data);
    await screen.findByText("Attumen the Huntsman");
    await user.type(screen.getByRole("textbox", { name: "Ask about your parses, rotations, gear..." }), "Help{Enter}");
    expect(await screen.findByText("Error: all providers failed")).toBeInTheDocument();
  });

  it("search mode asks for another character with the realm as a slug", async () => {
    const fake = bridge();
    const user = userEvent.setup();
    renderView(<RaidAdvisorView />, data);
    await screen.findByText("Attumen the Huntsman");
    await user.click(screen.getByRole("tab", { name: "Search" }));
    const search = screen.getByRole("button", { name: "Search" });
    expect(search).toBeDisabled();
    await user.type(screen.getByRole("textbox", { name: "Character Name" }), "Jaina");
    await user.type(screen.getByRole("textbox", { name: "Realm" }), "Pyrewood Village");
    await user.selectOptions(screen.getByRole("combobox", { name: "Region" }), "EU");
    await user.click(search);
    await waitFor(() =>
      expect(fake.calls.filter((c) => c.name === "WCLGetCharacterParses").map((c) => c.args)).toContainEqual(["eu", "pyrewood-village", "Jaina", 0, "dps"]),
    );
  });

  it("without a main character asks for one", async () => {
    bridge();
    data.mainCharacter = "";
    renderView(<RaidAdvisorView />, data);
    expect(await screen.findByText("No main character set", { selector: "p.text-ink" })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Set a main character in Settings" })).toBeInTheDocument();
  });
});
