import { beforeAll, beforeEach, describe, expect, it } from "vitest";
import { act, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { renderView } from "../../../tests/views/renderView";
import { loadGearData, useGearPlannerStore, useItemBrowserStore } from "@/features/gear";
import { useAppStore } from "@/state/appStore";
import { serveGearFiles } from "./testing";
import { ItemDetailPanel } from "./ItemDetailPanel";

const ESSENCE_OF_THE_MARTYR = 29376;
const LOWER_CITY_PRAYERBOOK = 30841;

beforeAll(async () => {
  serveGearFiles();
  await loadGearData();
});
beforeEach(() => {
  useItemBrowserStore.setState({ selectedItemId: null, isDetailPanelOpen: false });
  useGearPlannerStore.setState({ selectedSpec: null, equippedItems: {} });
  useAppStore.setState({ activeTab: "items", tabHistory: ["items"], tabHistoryIndex: 0 });
});

const open = (id: number) => act(() => useItemBrowserStore.getState().openItemDetail(id));

describe("item detail panel", () => {
  it("says when an item is not in the local database", async () => {
    renderView(<ItemDetailPanel />);
    open(123456789);
    const dialog = await screen.findByRole("dialog", { name: "Item Not Found" });
    expect(within(dialog).getByText("Item #123456789 is not in the local database.")).toBeInTheDocument();
    expect(within(dialog).getByRole("link", { name: "View on Wowhead" })).toHaveAttribute("href", "https://www.wowhead.com/tbc/item=123456789");
  });

  it("shows stats, best-in-slot specialisations and item information; without a spec it cannot equip", async () => {
    renderView(<ItemDetailPanel />);
    open(ESSENCE_OF_THE_MARTYR);
    const dialog = await screen.findByRole("dialog", { name: "Essence of the Martyr" });
    expect(within(dialog).getByText("Trinket 1")).toBeInTheDocument();
    expect(within(dialog).getByText("iLvl 110")).toBeInTheDocument();
    expect(within(dialog).getByText("Epic")).toBeInTheDocument();
    expect(within(dialog).getByText("Item Info")).toBeInTheDocument();
    expect(within(dialog).getByText("Phase 1")).toBeInTheDocument();
    expect(within(dialog).getAllByText(/^#\d+$/).length).toBeGreaterThan(0);
    expect(within(dialog).getByText("Select a spec in Gear Advisor to equip items")).toBeInTheDocument();
    expect(within(dialog).queryByRole("button", { name: /^Equip/ })).toBeNull();
  });

  it("equips two trinkets: the second goes to the second trinket slot, and the Gear Advisor opens", async () => {
    const user = userEvent.setup();
    useGearPlannerStore.setState({ selectedSpec: "paladin-holy" });
    renderView(<ItemDetailPanel />);

    open(ESSENCE_OF_THE_MARTYR);
    await user.click(await screen.findByRole("button", { name: "Equip to Trinket 1" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(useAppStore.getState().activeTab).toBe("characteradvisor");

    open(LOWER_CITY_PRAYERBOOK);
    await user.click(await screen.findByRole("button", { name: "Equip to Trinket 2" }));
    const { equippedItems } = useGearPlannerStore.getState();
    expect(equippedItems.TRINKET1?.id).toBe(ESSENCE_OF_THE_MARTYR);
    expect(equippedItems.TRINKET2?.id).toBe(LOWER_CITY_PRAYERBOOK);
    expect(equippedItems.TRINKET2?.stats).not.toEqual({});
  });

  it("closes with Escape", async () => {
    const user = userEvent.setup();
    renderView(<ItemDetailPanel />);
    open(ESSENCE_OF_THE_MARTYR);
    await screen.findByRole("dialog");
    await user.keyboard("{Escape}");
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(useItemBrowserStore.getState().isDetailPanelOpen).toBe(false);
  });
});
