import { beforeEach, describe, expect, it } from "vitest";
import { ALL } from "./itemBrowser";
import { INITIAL_BROWSER_FILTERS, useItemBrowserStore } from "./itemBrowserStore";
import { PRESETS_KEY, SELECTIONS_KEY, VIEW_MODE_KEY, createGearPlannerStore } from "./gearPlannerStore";
import type { PlannerItem } from "./types";

const item = (id: number, slot = "HEAD"): PlannerItem => ({ id, name: `#${id}`, icon: "", quality: 4, itemLevel: 100, slot, stats: { strength: 1 } });

describe("item browser store", () => {
  beforeEach(() => useItemBrowserStore.setState({ ...INITIAL_BROWSER_FILTERS, page: 1, selectedItemId: null, isDetailPanelOpen: false }));

  it("starts with the initial filters and 50 per page", () => {
    expect(useItemBrowserStore.getState()).toMatchObject({
      searchQuery: "",
      selectedSlot: "ALL",
      selectedClass: "ALL",
      selectedSpec: "ALL",
      minQuality: 2,
      selectedPhase: "ALL",
      sortBy: "itemLevel",
      sortOrder: "desc",
      page: 1,
      pageSize: 50,
      selectedItemId: null,
      isDetailPanelOpen: false,
    });
  });

  it("a filter change returns to page 1", () => {
    const store = useItemBrowserStore.getState();
    store.setPage(4);
    store.setSlot("HEAD");
    expect(useItemBrowserStore.getState().page).toBe(1);
    store.setPage(3);
    store.setSearchQuery("helm");
    expect(useItemBrowserStore.getState()).toMatchObject({ page: 1, searchQuery: "helm" });
  });

  it("a specialisation sets its class and sorts by relevance; All sorts by item level", () => {
    useItemBrowserStore.getState().setSpec("druid-feral");
    expect(useItemBrowserStore.getState()).toMatchObject({ selectedSpec: "druid-feral", selectedClass: "Druid", sortBy: "relevance" });
    useItemBrowserStore.getState().setClass("Druid");
    expect(useItemBrowserStore.getState().selectedSpec).toBe("druid-feral");
    useItemBrowserStore.getState().setClass("Mage");
    expect(useItemBrowserStore.getState()).toMatchObject({ selectedSpec: ALL, selectedClass: "Mage", sortBy: "itemLevel" });
    useItemBrowserStore.getState().setSpec("mage-fire");
    useItemBrowserStore.getState().setSpec(ALL);
    expect(useItemBrowserStore.getState()).toMatchObject({ selectedSpec: ALL, sortBy: "itemLevel" });
  });

  it("resets the filters and opens and closes the detail panel", () => {
    const store = useItemBrowserStore.getState();
    store.setMinQuality(4);
    store.setPhase("p2");
    store.resetFilters();
    expect(useItemBrowserStore.getState()).toMatchObject(INITIAL_BROWSER_FILTERS);
    store.openItemDetail(28830);
    expect(useItemBrowserStore.getState()).toMatchObject({ selectedItemId: 28830, isDetailPanelOpen: true });
    store.closeItemDetail();
    expect(useItemBrowserStore.getState().isDetailPanelOpen).toBe(false);
  });
});

describe("gear planner store", () => {
  beforeEach(() => localStorage.clear());

  it("starts from the defaults without stored values", () => {
    expect(createGearPlannerStore().getState()).toMatchObject({
      selectedCharacter: null,
      selectedRace: null,
      selectedSpec: null,
      selectedPhase: "p1",
      gearSetName: "My Gear Set",
      equippedItems: {},
      isItemSelectorOpen: false,
      selectedSlot: null,
      presets: [],
      selectedPresetId: null,
      addonBaselineStats: null,
      addonBaselineCalcStats: null,
      previousStats: {},
      viewMode: "paperdoll",
    });
  });

  it.each([
    ["{not json", "[also not", "paperdoll-ish"],
    ['["a"]', '{"a":1}', ""],
    ['{"selectedPhase":"p9","selectedSpec":42}', '[{"id":1},null,"x"]', "grid"],
  ])("unreadable stored values read as the defaults (%s, %s, %s)", (selections, presets, mode) => {
    localStorage.setItem(SELECTIONS_KEY, selections);
    localStorage.setItem(PRESETS_KEY, presets);
    localStorage.setItem(VIEW_MODE_KEY, mode);
    expect(createGearPlannerStore().getState()).toMatchObject({ selectedPhase: "p1", selectedSpec: null, presets: [], viewMode: "paperdoll" });
  });

  it("reads stored selections, a missing phase as p1, and the list layout", () => {
    localStorage.setItem(SELECTIONS_KEY, JSON.stringify({ selectedCharacter: "Brak-Realm", selectedRace: "Orc", selectedSpec: "warrior-arms" }));
    localStorage.setItem(VIEW_MODE_KEY, "list");
    expect(createGearPlannerStore().getState()).toMatchObject({
      selectedCharacter: "Brak-Realm",
      selectedRace: "Orc",
      selectedSpec: "warrior-arms",
      selectedPhase: "p1",
      viewMode: "list",
    });
  });

  it("merges each changed selection into the stored object", () => {
    localStorage.setItem(SELECTIONS_KEY, JSON.stringify({ selectedPhase: "p3", somethingElse: 1 }));
    const store = createGearPlannerStore();
    store.getState().selectCharacter("Ilsa-Realm", "Gnome", "mage-frost");
    store.getState().setPhase("p2");
    expect(JSON.parse(localStorage.getItem(SELECTIONS_KEY)!)).toEqual({
      selectedPhase: "p2",
      somethingElse: 1,
      selectedCharacter: "Ilsa-Realm",
      selectedRace: "Gnome",
      selectedSpec: "mage-frost",
    });
    store.getState().setViewMode("list");
    expect(localStorage.getItem(VIEW_MODE_KEY)).toBe("list");
  });

  it("equips, unequips, clears, and sets enchants and gems", () => {
    const store = createGearPlannerStore();
    const state = () => store.getState();
    state().equipItem("HEAD", item(1));
    state().equipItem("TRINKET1", item(2, "TRINKET1"));
    state().setEnchant("HEAD", 29192);
    state().setGem("HEAD", 1, 24027);
    expect(state().equippedItems.HEAD).toMatchObject({ enchantId: 29192, gemIds: [null, 24027, null] });
    state().setGem("HEAD", 1, null);
    state().setEnchant("HEAD", null);
    expect(state().equippedItems.HEAD!.enchantId).toBeUndefined();
    expect(state().equippedItems.HEAD!.gemIds).toEqual([null, null, null]);
    state().setGem("NECK", 0, 24027);
    expect(state().equippedItems.NECK).toBeUndefined();
    state().unequipItem("HEAD");
    expect(Object.keys(state().equippedItems)).toEqual(["TRINKET1"]);
    state().clearAll();
    expect(state().equippedItems).toEqual({});
  });

  it("saves, loads and deletes presets in local storage", () => {
    const store = createGearPlannerStore();
    const state = () => store.getState();
    expect(state().savePreset("No spec")).toBeNull();
    state().setSpec("warrior-fury");
    state().setPhase("p2");
    state().equipItem("HEAD", item(1));
    const preset = state().savePreset("  Raid set ", 1700000000000)!;
    expect(preset).toEqual({ id: "preset_1700000000000", name: "Raid set", specId: "warrior-fury", phase: "p2", equippedItems: { HEAD: item(1) }, createdAt: 1700000000000 });
    expect(state()).toMatchObject({ selectedPresetId: "preset_1700000000000", gearSetName: "Raid set" });
    expect(JSON.parse(localStorage.getItem(PRESETS_KEY)!)).toEqual([preset]);

    state().setSpec("warrior-arms");
    state().setPhase("p5");
    state().clearAll();
    const reopened = createGearPlannerStore();
    reopened.getState().loadPreset("preset_1700000000000");
    expect(reopened.getState()).toMatchObject({ selectedSpec: "warrior-fury", selectedPhase: "p2", gearSetName: "Raid set", equippedItems: { HEAD: item(1) } });
    reopened.getState().deletePreset("preset_1700000000000");
    expect(reopened.getState()).toMatchObject({ presets: [], selectedPresetId: null });
    expect(localStorage.getItem(PRESETS_KEY)).toBe("[]");
  });

  it("loading a character's gear replaces the plan and sets or clears the baseline", () => {
    const store = createGearPlannerStore();
    const sheet = { health: 1 } as never;
    store.getState().equipItem("NECK", item(3, "NECK"));
    store.getState().loadCharacterGear({ HEAD: item(1) }, { inGame: sheet, calculated: sheet });
    expect(store.getState()).toMatchObject({ equippedItems: { HEAD: item(1) }, addonBaselineStats: sheet, addonBaselineCalcStats: sheet });
    store.getState().loadCharacterGear({}, null);
    expect(store.getState()).toMatchObject({ equippedItems: {}, addonBaselineStats: null, addonBaselineCalcStats: null });
  });

  it("opens the item picker for a slot", () => {
    const store = createGearPlannerStore();
    store.getState().openItemSelector("FINGER2");
    expect(store.getState()).toMatchObject({ isItemSelectorOpen: true, selectedSlot: "FINGER2" });
    store.getState().closeItemSelector();
    expect(store.getState().isItemSelectorOpen).toBe(false);
  });
});
