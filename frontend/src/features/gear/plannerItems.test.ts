import { describe, expect, it, vi } from "vitest";
import type { EquipmentSlot } from "@/bridge";
import { createItemDatabase } from "./itemDatabase";
import { equipmentFromLinks, importEquipment, parseItemLink, toPlannerItem } from "./plannerItems";
import { itemLink, record } from "./testData";

const slot = (id: number, link = itemLink(id), name = `Item ${id}`): EquipmentSlot => ({ id, link, name });

describe("toPlannerItem", () => {
  it("copies the positive stats, healing power included, and drops the effect flags", () => {
    const item = toPlannerItem(record({ id: 5, slot: "CHEST", spellPower: 41, healingPower: 80, strength: -2, hasUseEffect: true }));
    expect(item).toEqual({ id: 5, name: "Item 5", icon: "inv_misc_questionmark", quality: 4, itemLevel: 115, slot: "CHEST", stats: { spellPower: 41, healingPower: 80 } });
  });
});

describe("importEquipment", () => {
  it("takes known items from the database, keeps unknown ones as question marks, skips shirts and empty entries", () => {
    const info = vi.spyOn(console, "info").mockImplementation(() => {});
    const db = createItemDatabase([record({ id: 100, slot: "HEAD", strength: 3 })]);
    const items = importEquipment(
      { "1": slot(100, itemLink(100, 2523, [1, 2, 3])), "2": slot(555, "", "Odd Amulet"), "4": slot(45), "99": slot(100), "5": slot(0) },
      db,
    );
    expect(Object.keys(items).sort()).toEqual(["HEAD", "NECK"]);
    expect(items.HEAD).toMatchObject({ id: 100, stats: { strength: 3 } });
    expect(items.HEAD!.enchantId).toBeUndefined();
    expect(items.NECK).toEqual({ id: 555, name: "Odd Amulet", icon: "inv_misc_questionmark", quality: 3, itemLevel: 0, slot: "NECK", stats: {} });
    expect(info).toHaveBeenCalledOnce();
    info.mockRestore();
  });
});

describe("item links", () => {
  it.each([
    ["|cffa335ee|Hitem:28830:0:0:0:0:0:0:0:70|h[Dragonspine Trophy]|h|r", { itemId: 28830, enchantId: 0, gems: [0, 0, 0] }],
    ["|Hitem:30000:2523:32409:0:24028:0|h", { itemId: 30000, enchantId: 2523, gems: [32409, 0, 24028] }],
    ["|cffa335ee|Hitem:28830::::::::70:::::|h[Dragonspine Trophy]|h|r", { itemId: 28830, enchantId: 0, gems: [0, 0, 0] }],
    ["item:28830:0:0:0:0", undefined],
    ["", undefined],
    ["|Hitem:abc:0:0:0:0|h", undefined],
  ])("%s", (link, parsed) => expect(parseItemLink(link)).toEqual(parsed));

  it.each([
    ["no gem in", [0, 0, 0], undefined],
    ["first only", [5, 0, 0], [5]],
    ["second set", [0, 6, 0], [null, 6]],
    ["third set, first two empty", [0, 0, 7], [null, null, 7]],
    ["all set", [5, 6, 7], [5, 6, 7]],
  ])("gems: %s", (_name, gems, expected) => {
    const items = equipmentFromLinks({ "1": slot(9, itemLink(9, 0, gems as [number, number, number])) });
    expect(items.HEAD!.gemIds).toEqual(expected);
  });

  it("carries id, name and enchant but no stats; unreadable links are skipped", () => {
    const items = equipmentFromLinks({ "16": slot(9, itemLink(9, 2564), "Blade"), "17": slot(10, "no link here") });
    expect(items).toEqual({ MAINHAND: { id: 9, name: "Blade", icon: "inv_misc_questionmark", quality: 0, itemLevel: 0, slot: "MAINHAND", stats: {}, enchantId: 2564 } });
  });
});
