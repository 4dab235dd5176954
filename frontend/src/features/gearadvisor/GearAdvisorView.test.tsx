import { afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { fireEvent, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { installFakeBridge } from "../../../tests/fakeBridge";
import { giveElementsHeight, renderView } from "../../../tests/views/renderView";
import type { AccountData, Character } from "@/bridge";
import { DEFAULT_GEAR_SET_NAME, loadGearData, PRESETS_KEY, useGearPlannerStore } from "@/features/gear";
import { serveGearFiles } from "@/features/itembrowser/testing";
import { useChatLayoutStore } from "@/state/chatLayoutStore";
import { resetPlannerImport } from "./usePlannerCharacter";
import GearAdvisorView from "./GearAdvisorView";

const PRAYERBOOK = { id: 30841, name: "Lower City Prayerbook" };
const MARTYR = { id: 29376, name: "Essence of the Martyr" };
const DIADEM = { id: 29061, name: "Justicar Diadem" };

const link = (id: number, name: string) => `|cffa335ee|Hitem:${id}:0:0:0:0:0:0:0|h[${name}]|h|r`;

function paladin(): Character {
  return {
    name: "Caelindra",
    realm: "Dreamscythe",
    class: "PALADIN",
    race: "Blood Elf",
    level: 70,
    faction: "Horde",
    money: 0,
    equipment: {
      1: { ...DIADEM, link: link(DIADEM.id, DIADEM.name) },
      13: { ...PRAYERBOOK, link: link(PRAYERBOOK.id, PRAYERBOOK.name) },
    },
    bags: { 0: { size: 16, items: { 1: { ...MARTYR, count: 1, link: link(MARTYR.id, MARTYR.name) } } } },
    professions: {},
    cooldowns: {},
    spec: { activeSpec: 1, trees: {}, primaryTree: 1, primaryTreeName: "Holy", totalPoints: 61 },
    lastUpdate: 0,
  };
}

function account(): AccountData {
  return { characters: { "Caelindra-Dreamscythe": paladin() }, totalGold: 0, lastSync: 0, addonVersion: "1" };
}

beforeAll(async () => {
  serveGearFiles();
  await loadGearData();
});

let undoHeight: (() => void) | null = null;
beforeEach(() => {
  installFakeBridge();
  resetPlannerImport();
  useChatLayoutStore.setState({ isCollapsed: true, isFullscreen: false });
  useGearPlannerStore.setState({
    selectedCharacter: null,
    selectedRace: null,
    selectedSpec: null,
    selectedPhase: "p1",
    gearSetName: DEFAULT_GEAR_SET_NAME,
    equippedItems: {},
    isItemSelectorOpen: false,
    selectedSlot: null,
    presets: [],
    selectedPresetId: null,
    addonBaselineStats: null,
    addonBaselineCalcStats: null,
    viewMode: "paperdoll",
  });
});
afterEach(() => {
  undoHeight?.();
  undoHeight = null;
});

async function renderPlanner() {
  const view = renderView(<GearAdvisorView />, { account: account() });
  await screen.findByRole("button", { name: `Trinket 1: ${PRAYERBOOK.name}. Change item` });
  return view;
}

describe("Gear Advisor", { timeout: 20_000 }, () => {
  it("selects the character, its specialisation from its talents, and its worn gear", async () => {
    await renderPlanner();
    expect(screen.getByRole("combobox", { name: "Character" })).toHaveValue("Caelindra-Dreamscythe");
    expect(screen.getByRole("combobox", { name: "Spec" })).toHaveValue("paladin-holy");
    expect(screen.getByRole("button", { name: `Head: ${DIADEM.name}. Change item` })).toBeInTheDocument();
    expect(screen.getByTitle("Click to select Trinket 2")).toHaveTextContent("Click to select");
    expect(screen.getByRole("region", { name: "Summary" })).toHaveTextContent(/\d+% BiS/);
    expect(screen.getByRole("complementary", { name: "Gear Advisor" })).toBeInTheDocument();
  });

  it("saves a preset and loads it back after the plan was cleared", async () => {
    const user = userEvent.setup();
    await renderPlanner();

    await user.click(screen.getByRole("button", { name: "Save Preset" }));
    const dialog = screen.getByRole("dialog", { name: "Save Preset" });
    const name = within(dialog).getByPlaceholderText("Preset name...");
    await waitFor(() => expect(name).toHaveValue(DEFAULT_GEAR_SET_NAME));
    await user.clear(name);
    await user.type(name, "Karazhan healing");
    await user.click(within(dialog).getByRole("button", { name: "Save" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(JSON.parse(localStorage.getItem(PRESETS_KEY)!)).toMatchObject([{ name: "Karazhan healing", specId: "paladin-holy", phase: "p1" }]);

    await user.click(screen.getByRole("button", { name: "Clear All" }));
    expect(screen.queryByRole("button", { name: `Trinket 1: ${PRAYERBOOK.name}. Change item` })).toBeNull();

    await user.click(screen.getByRole("button", { name: /Presets \(1\)/ }));
    const menu = screen.getByRole("list", { name: "Presets" });
    expect(within(menu).getByText("Holy • P1")).toBeInTheDocument();
    await user.click(within(menu).getByRole("button", { name: /^Karazhan healing/ }));
    expect(await screen.findByRole("button", { name: `Trinket 1: ${PRAYERBOOK.name}. Change item` })).toBeInTheDocument();
    expect(useGearPlannerStore.getState().gearSetName).toBe("Karazhan healing");

    await user.click(screen.getByRole("button", { name: /Presets \(1\)/ }));
    await user.click(screen.getByRole("button", { name: "Delete preset Karazhan healing" }));
    expect(screen.queryByRole("button", { name: /Presets/ })).toBeNull();
  });

  it("plans the best gear from the bags, shows the change and its EP gain, and equips it with one click", async () => {
    const user = userEvent.setup();
    await renderPlanner();

    await user.click(screen.getByRole("button", { name: "Best from my bags" }));
    const dialog = screen.getByRole("dialog", { name: "Best from my bags" });
    const changes = within(dialog).getByRole("list", { name: "Changes" });
    const rows = within(changes).getAllByRole("listitem");
    expect(rows).toHaveLength(1);
    expect(rows[0]).toHaveTextContent("Trinket 2");
    expect(rows[0]).toHaveTextContent(MARTYR.name);
    expect(rows[0]).toHaveTextContent("in bags");
    expect(rows[0]).toHaveTextContent(/\+\d+ EP$/);

    await user.click(within(dialog).getByRole("button", { name: "Equip plan" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(screen.getByRole("button", { name: `Trinket 2: ${MARTYR.name}. Change item` })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: `Trinket 1: ${PRAYERBOOK.name}. Change item` })).toBeInTheDocument();
    expect(useGearPlannerStore.getState().gearSetName).toBe("Best from my bags");
  });

  it("unequips with a right-click or the slot's own button", async () => {
    const user = userEvent.setup();
    await renderPlanner();
    fireEvent.contextMenu(screen.getByRole("button", { name: `Head: ${DIADEM.name}. Change item` }));
    expect(useGearPlannerStore.getState().equippedItems.HEAD).toBeUndefined();
    await user.click(screen.getByRole("button", { name: "Unequip Trinket 1" }));
    expect(useGearPlannerStore.getState().equippedItems.TRINKET1).toBeUndefined();
  });

  it("opens the item picker with best-in-slot items first, compares the hovered item, equips the chosen one; Escape closes", async () => {
    undoHeight = giveElementsHeight(600);
    const user = userEvent.setup();
    await renderPlanner();

    await user.click(screen.getByTitle("Click to select Trinket 2"));
    const dialog = screen.getByRole("dialog", { name: "Select Trinket 2" });
    expect(within(dialog).getByText("BiS items shown first, then other options")).toBeInTheDocument();
    expect(within(dialog).getByText("Best in Slot")).toBeInTheDocument();
    expect(within(dialog).getByText("Hover an item to compare")).toBeInTheDocument();

    const martyr = within(dialog).getByRole("option", { name: new RegExp(MARTYR.name) });
    await user.hover(martyr);
    const comparison = within(dialog).getByRole("complementary", { name: "Comparison" });
    expect(comparison).toHaveTextContent("vs. Empty slot");
    expect(comparison).toHaveTextContent(/EP Change\+\d+/);

    await user.click(martyr);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(useGearPlannerStore.getState().equippedItems.TRINKET2?.id).toBe(MARTYR.id);

    await user.click(screen.getByRole("button", { name: `Head: ${DIADEM.name}. Change item` }));
    expect(screen.getByRole("dialog", { name: "Select Head" })).toBeInTheDocument();
    await user.keyboard("{Escape}");
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("works the item picker from the keyboard: arrows move through the list, Enter equips", async () => {
    undoHeight = giveElementsHeight(600);
    const user = userEvent.setup();
    await renderPlanner();
    await user.click(screen.getByTitle("Click to select Trinket 2"));
    const dialog = screen.getByRole("dialog", { name: "Select Trinket 2" });
    const search = within(dialog).getByRole("searchbox", { name: "Search items" });
    await waitFor(() => expect(search).toHaveFocus());
    await user.type(search, MARTYR.name);
    await user.keyboard("{ArrowDown}");
    const list = within(dialog).getByRole("listbox");
    expect(list).toHaveFocus();
    const active = document.getElementById(list.getAttribute("aria-activedescendant")!);
    expect(active).toHaveTextContent(MARTYR.name);
    expect(within(dialog).getByRole("complementary", { name: "Comparison" })).toHaveTextContent("vs. Empty slot");
    await user.keyboard("{Enter}");
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(useGearPlannerStore.getState().equippedItems.TRINKET2?.id).toBe(MARTYR.id);
  });

  it("adds an enchant and a gem with their pickers", async () => {
    const user = userEvent.setup();
    await renderPlanner();

    await user.click(screen.getByRole("button", { name: "Add enchant to Head" }));
    await user.click(within(screen.getByRole("dialog", { name: "Head Enchant" })).getByRole("button", { name: /Glyph of Renewal/ }));
    expect(screen.getByRole("button", { name: "Head enchant: Glyph of Renewal" })).toBeInTheDocument();

    await user.click(screen.getByRole("button", { name: "Add gem to Head" }));
    const gems = screen.getByRole("dialog", { name: "Head Socket 1" });
    expect(within(gems).getByText("Meta Gems")).toBeInTheDocument();
    await user.click(within(gems).getByRole("button", { name: /Insightful Earthstorm Diamond/ }));
    expect(useGearPlannerStore.getState().equippedItems.HEAD?.gemIds).toEqual([25901, null, null]);
    expect(screen.getByRole("button", { name: "Add gem to Head socket 2" })).toBeInTheDocument();
  });

  it("switches to the list layout and remembers it", async () => {
    const user = userEvent.setup();
    await renderPlanner();
    await user.click(screen.getByRole("button", { name: "List layout" }));
    expect(localStorage.getItem("advisorViewMode")).toBe("list");
    const list = screen.getByRole("list", { name: "Gear slots" });
    expect(within(list).getAllByText("Empty").length).toBeGreaterThan(0);
    await user.click(within(list).getByRole("button", { name: "Show best-in-slot items for Trinket 2" }));
    expect(within(list).getByText("Browse all items...")).toBeInTheDocument();
    expect(within(list).getByText(MARTYR.name)).toBeInTheDocument();
  });
});
