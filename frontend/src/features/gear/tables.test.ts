import { describe, expect, it } from "vitest";
import { CLASSES, classDefinition, titleCaseClass } from "./classes";
import { ENCHANTS, canTakeEnchant, enchantsForSlot, findEnchant } from "./enchants";
import { GEMS, gemFitsSocket, gemPickerGroups, type GemColor } from "./gems";
import { PHASES, itemLevelCap, phaseNumber } from "./phases";
import { SLOT_LABELS, equipSlotFor, fitsSlot, gearSlotOfNumber } from "./slots";
import { SPECS, specOfTree, specsOfClass } from "./specs";
import { actionStatText, browserStatSummary, itemDetailStats, pickerStatText } from "./statText";
import { record, shippedData } from "./testData";

describe("tables", () => {
  it("hold 27 specialisations, 9 classes, 6 phases, 66 enchants and 53 gems", () => {
    expect(SPECS).toHaveLength(27);
    expect(CLASSES).toHaveLength(9);
    expect(PHASES).toHaveLength(6);
    expect(ENCHANTS).toHaveLength(66);
    expect(GEMS).toHaveLength(53);
    expect(new Set(ENCHANTS.map((e) => e.id)).size).toBe(66);
  });

  it("every specialisation has best-in-slot lists in the shipped file", () => {
    expect(Object.keys(shippedData().bis).sort()).toEqual(SPECS.map((s) => s.id).sort());
  });

  it.each([
    ["warrior", ["warrior-arms", "warrior-fury", "warrior-protection"]],
    ["DRUID", ["druid-balance", "druid-feral", "druid-restoration"]],
    ["Monk", []],
  ])("the specialisations of %s", (className, specs) => expect(specsOfClass(className).map((s) => s.id)).toEqual(specs));

  it.each([
    ["Hunter", "Beast Mastery", "hunter-beastmastery"],
    ["Druid", "Feral Combat", "druid-feral"],
    ["Druid", "Feral", "druid-feral"],
    ["Priest", "Shadow", "priest-shadow"],
    ["Priest", "Fury", undefined],
    ["Priest", null, undefined],
  ])("%s tree %s is %s", (className, tree, spec) => expect(specOfTree(className, tree)).toBe(spec));

  it("class names in any case", () => {
    expect(titleCaseClass("WARLOCK")).toBe("Warlock");
    expect(classDefinition("paladin")?.defaultSpec).toBe("paladin-retribution");
    expect(classDefinition("Monk")).toBeUndefined();
  });

  it.each([
    ["pre-raid", 1, 115],
    ["p1", 1, 125],
    ["p4", 4, 159],
    ["p9", 1, Number.POSITIVE_INFINITY],
  ])("phase %s is number %d with cap %d", (key, number, cap) => {
    expect(phaseNumber(key)).toBe(number);
    expect(itemLevelCap(key)).toBe(cap);
  });
});

describe("slots", () => {
  it.each([
    ["FINGER1", "FINGER2", true],
    ["FINGER1", "FINGER1", true],
    ["TRINKET1", "TRINKET2", true],
    ["MAINHAND", "OFFHAND", true],
    ["OFFHAND", "MAINHAND", false],
    ["HEAD", "NECK", false],
  ])("an item of %s fits %s: %s", (itemSlot, slot, fits) => expect(fitsSlot(itemSlot, slot)).toBe(fits));

  it.each([
    [1, "HEAD"],
    [4, undefined],
    [15, "BACK"],
    [19, undefined],
    [0, undefined],
  ])("inventory slot %d is %s", (n, slot) => expect(gearSlotOfNumber(n)).toBe(slot));

  it.each([
    ["TRINKET1", {}, "TRINKET1"],
    ["TRINKET1", { TRINKET1: 1 }, "TRINKET2"],
    ["FINGER1", { FINGER1: 1, FINGER2: 1 }, "FINGER2"],
    ["MAINHAND", { MAINHAND: 1 }, "MAINHAND"],
    ["SHIRT", {}, undefined],
  ])("the detail panel equips %s with %o taken into %s", (itemSlot, taken, slot) => expect(equipSlotFor(itemSlot, taken)).toBe(slot));

  it("labels rings and trinkets by number", () => {
    expect([SLOT_LABELS.FINGER2, SLOT_LABELS.TRINKET1, SLOT_LABELS.MAINHAND]).toEqual(["Ring 2", "Trinket 1", "Main Hand"]);
  });
});

describe("enchants and gems", () => {
  it("the pickers offer a slot's enchants up to the phase; pre-raid offers phase 1", () => {
    expect(enchantsForSlot("BACK", "pre-raid").map((e) => e.id)).toEqual([34004, 25084, 27962, 34003]);
    expect(enchantsForSlot("BACK", "p3").map((e) => e.id)).toContain(47051);
    expect(enchantsForSlot("OFFHAND", "p1").map((e) => e.id)).not.toContain(27977);
    expect(findEnchant(33307)?.allowedSpecs).toContain("priest-shadow");
  });

  it.each([
    ["HEAD", null, true],
    ["NECK", null, false],
    ["OFFHAND", { subclass: "Miscellaneous" }, false],
    ["OFFHAND", { subclass: "Shield" }, true],
    ["RANGED", { subclass: "Wand" }, false],
    ["RANGED", { subclass: "Gun" }, true],
    ["RANGED", null, true],
  ])("an item in %s (%o) takes an enchant: %s", (slot, rec, expected) => expect(canTakeEnchant(slot, rec)).toBe(expected));

  const rule: [GemColor, GemColor, boolean][] = [
    ["red", "red", true],
    ["orange", "red", true],
    ["orange", "yellow", true],
    ["orange", "blue", false],
    ["green", "blue", true],
    ["green", "yellow", true],
    ["purple", "red", true],
    ["purple", "blue", true],
    ["purple", "yellow", false],
    ["meta", "meta", true],
    ["red", "meta", false],
    ["meta", "red", false],
    ["prismatic", "blue", true],
    ["blue", "prismatic", true],
    ["red", "orange", false],
  ];
  it.each(rule)("a %s gem fits a %s socket: %s", (gem, socket, fits) => expect(gemFitsSocket(gem, socket)).toBe(fits));

  it("groups the gem picker by colour up to the phase", () => {
    const groups = gemPickerGroups("p1");
    expect(groups.map((g) => g.label)).toEqual(["Meta Gems", "Red Gems", "Orange Gems", "Yellow Gems", "Green Gems", "Blue Gems", "Purple Gems"]);
    expect(groups.flatMap((g) => g.gems).every((gem) => gem.phase === 1)).toBe(true);
    expect(gemPickerGroups("p3").flatMap((g) => g.gems)).toHaveLength(53);
  });
});

describe("stat texts", () => {
  it.each([
    [{ spellPower: 22, hitRating: 14 }, "+22 spell power, +14 hit", "+22 SP, +14 Hit"],
    [{ healingPower: 35, mp5: 7 }, "+35 healing, +7 mp5", "+35 Heal, +7 MP5"],
    [{ spellPower: 18, spellCrit: 10 }, "+18 spell power, +10 spellCrit", "+18 SP, +10 S.Crit"],
    [{ agility: 0 }, "", ""],
  ])("%o", (stats, action, picker) => {
    expect(actionStatText(stats)).toBe(action);
    expect(pickerStatText(stats)).toBe(picker);
  });

  it("the browser shows the first three stats of its order", () => {
    expect(browserStatSummary(record({ id: 1, stamina: 28, agility: 20, strength: 33, armor: 997 }))).toBe("+33 Str, +20 Agi, +28 Sta");
    expect(browserStatSummary(record({ id: 2, dodge: 5, healingPower: 9 }))).toBe("+9 Heal, +5 Dodge");
  });

  it("the detail panel lists non-zero stats with their labels", () => {
    expect(itemDetailStats(record({ id: 1, armor: 10, defense: 5, blockValue: 0 }))).toEqual([
      { key: "armor", label: "Armor", text: "+10" },
      { key: "defense", label: "Defense Rating", text: "+5" },
    ]);
  });
});
