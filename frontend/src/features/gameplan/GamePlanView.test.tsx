import { beforeAll, beforeEach, describe, expect, it } from "vitest";
import { screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { installFakeBridge } from "../../../tests/fakeBridge";
import { renderView } from "../../../tests/views/renderView";
import type { AccountData } from "@/bridge";
import { DEFAULT_GEAR_SET_NAME, loadGearData, useGearPlannerStore } from "@/features/gear";
import { character } from "@/features/gear/testData";
import { resetPlannerImport } from "@/features/gearadvisor";
import { serveGearFiles } from "@/features/itembrowser/testing";
import GamePlanView from "./GamePlanView";

const link = (id: number, name: string) => `|cffa335ee|Hitem:${id}:0:0:0:0:0:0:0|h[${name}]|h|r`;

function account(): AccountData {
  const holy = character({
    name: "Caelindra",
    class: "PALADIN",
    race: "Blood Elf",
    equipment: { 1: { id: 29061, name: "Justicar Diadem", link: link(29061, "Justicar Diadem") } },
    spec: { activeSpec: 1, trees: {}, primaryTree: 1, primaryTreeName: "Holy", totalPoints: 61 },
  });
  const alt = character({ name: "Lowbie", class: "MAGE", level: 20 });
  return { characters: { "Caelindra-R": holy, "Lowbie-R": alt }, totalGold: 0, lastSync: 0, addonVersion: "1" };
}

beforeAll(async () => {
  serveGearFiles();
  await loadGearData();
});
beforeEach(() => {
  installFakeBridge();
  resetPlannerImport();
  useGearPlannerStore.setState({
    selectedCharacter: null,
    selectedRace: null,
    selectedSpec: null,
    selectedPhase: "p1",
    gearSetName: DEFAULT_GEAR_SET_NAME,
    equippedItems: {},
    presets: [],
    addonBaselineStats: null,
    addonBaselineCalcStats: null,
  });
});

describe("Game Plan", { timeout: 20_000 }, () => {
  it("grades the selected character's tiers and groups the action items", async () => {
    renderView(<GamePlanView />, { account: account() });
    expect(await screen.findByRole("heading", { name: "Game Plan" })).toBeInTheDocument();
    expect(screen.getByText("Caelindra • Holy Healer")).toBeInTheDocument();
    // Level 60 and up only.
    expect(within(screen.getByRole("combobox", { name: "Character" })).getAllByRole("option").map((o) => o.textContent)).toEqual(["Caelindra (70 Paladin)"]);

    const tiers = within(screen.getByRole("region", { name: "Raid readiness" })).getAllByRole("article");
    expect(tiers.map((tier) => tier.getAttribute("aria-label"))).toEqual(["Karazhan / Gruul / Mag"]);
    expect(within(tiers[0]!).getByLabelText(/^Grade [SABCDF]$/)).toBeInTheDocument();
    expect(within(tiers[0]!).getByRole("progressbar", { name: "Mana Pool" })).toBeInTheDocument();

    const actions = screen.getByRole("region", { name: "Action items" });
    expect(within(actions).getByRole("region", { name: "Enchants" })).toHaveTextContent("Missing enchant: Head — Glyph of Renewal");
    expect(within(actions).getByRole("region", { name: "Missing Gear" })).toHaveTextContent("Empty slot: Neck");
    expect(within(actions).getByRole("region", { name: "Benchmarks" })).toHaveTextContent("Healing Power below target");
  });

  it("shows the tiers open in the chosen phase", async () => {
    const user = userEvent.setup();
    renderView(<GamePlanView />, { account: account() });
    await screen.findByRole("region", { name: "Raid readiness" });
    await user.selectOptions(screen.getByRole("combobox", { name: "Phase" }), "p4");
    const tiers = within(screen.getByRole("region", { name: "Raid readiness" })).getAllByRole("article");
    expect(tiers.map((tier) => tier.getAttribute("aria-label"))).toEqual(["Karazhan / Gruul / Mag", "SSC / TK", "BT / Hyjal"]);
  });

  it("asks for a character when the account has none of level 60 or more", async () => {
    renderView(<GamePlanView />, { account: { ...account(), characters: { "Lowbie-R": account().characters["Lowbie-R"]! } } });
    expect(await screen.findByText("Select a character to begin")).toBeInTheDocument();
  });
});
