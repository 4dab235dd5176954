import { describe, expect, it, vi } from "vitest";
import { createItemDatabase } from "./itemDatabase";
import { itemSelectorList, itemsForSlot } from "./itemChoices";
import { record, shippedData } from "./testData";
import type { BisData } from "./types";

describe("itemsForSlot on the shipped items", () => {
  const { db } = shippedData();

  it.each(["FINGER1", "FINGER2"])("rings are offered for %s", (slot) => {
    const choices = itemsForSlot(db, slot, "warrior-fury", "p5", "WARRIOR");
    expect(choices.length).toBeGreaterThan(50);
    expect(choices.every((c) => c.item.slot === "FINGER1")).toBe(true);
  });

  it.each(["TRINKET1", "TRINKET2"])("trinkets are offered for %s", (slot) => {
    expect(itemsForSlot(db, slot, "warrior-fury", "p1", "WARRIOR").every((c) => c.item.slot === "TRINKET1")).toBe(true);
  });

  it("a main-hand staff is offered for the off hand", () => {
    const offHand = itemsForSlot(db, "OFFHAND", "mage-fire", "p1", "MAGE");
    expect(offHand.some((c) => c.item.slot === "MAINHAND" && c.item.subclass === "Staff")).toBe(true);
    expect(offHand.some((c) => c.item.slot === "OFFHAND")).toBe(true);
  });

  it("a warrior's head items are plate only, his backs are cloth", () => {
    const heads = itemsForSlot(db, "HEAD", "warrior-fury", "p1", "WARRIOR");
    expect(heads.length).toBeGreaterThan(10);
    expect(new Set(heads.map((c) => c.item.subclass))).toEqual(new Set(["Plate"]));
    const backs = itemsForSlot(db, "BACK", "warrior-fury", "p1", "WARRIOR");
    expect(backs.length).toBeGreaterThan(10);
    expect(new Set(backs.map((c) => c.item.subclass))).toEqual(new Set(["Cloth"]));
  });

  it("without the primary-only flag a warrior's head items include every armour type he can wear", () => {
    const heads = itemsForSlot(db, "HEAD", "warrior-fury", "p1", "WARRIOR", "", false);
    expect(new Set(heads.map((c) => c.item.subclass))).toEqual(new Set(["Plate", "Mail", "Leather", "Cloth"]));
  });

  it.each([
    ["pre-raid", 115, 0],
    ["p1", 125, 115],
    ["p2", 141, 125],
    ["p3", 154, 141],
    ["p4", 159, 154],
    ["p5", 164, 159],
  ])("phase %s allows item level %d and below", (phase, cap, previousCap) => {
    const levels = itemsForSlot(db, "HEAD", "priest-holy", phase, "PRIEST").map((c) => c.item.itemLevel);
    expect(Math.max(...levels)).toBeLessThanOrEqual(cap);
    expect(levels.some((level) => level > previousCap)).toBe(true);
  });

  it("sorts best first and matches the search text without regard to case", () => {
    const choices = itemsForSlot(db, "HEAD", "warrior-fury", "p1", "WARRIOR", "HELM");
    expect(choices.every((c) => c.item.name.toLowerCase().includes("helm"))).toBe(true);
    expect(choices.map((c) => c.ep)).toEqual([...choices.map((c) => c.ep)].sort((a, b) => b - a));
  });
});

describe("itemsForSlot rules", () => {
  const db = createItemDatabase([
    record({ id: 1, slot: "HEAD", subclass: "Leather", itemLevel: 100, agility: 5 }),
    record({ id: 2, slot: "HEAD", subclass: "Cloth", itemLevel: 100, quality: 1, agility: 5 }),
    record({ id: 3, slot: "HEAD", subclass: "Leather", itemLevel: 100 }),
    record({ id: 4, slot: "HEAD", subclass: "Leather", itemLevel: 100, agility: 9 }),
    record({ id: 5, slot: "HEAD", subclass: "Leather", itemLevel: 100, agility: 9 }),
  ]);

  it("drops low quality, keeps equal scores in database order", () => {
    expect(itemsForSlot(db, "HEAD", "rogue-combat", "p1", "Rogue").map((c) => c.item.id)).toEqual([4, 5, 1, 3]);
  });

  it("an unknown class allows every armour type and warns", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const ids = itemsForSlot(createItemDatabase([record({ id: 9, slot: "HEAD", subclass: "Plate" })]), "HEAD", "rogue-combat", "p1", "Jester").map((c) => c.item.id);
    expect(ids).toEqual([9]);
    expect(warn).toHaveBeenCalled();
    warn.mockRestore();
  });
});

describe("itemSelectorList", () => {
  const db = createItemDatabase([
    record({ id: 10, name: "Listed Helm", slot: "HEAD", subclass: "Plate", quality: 3, strength: 30 }),
    record({ id: 11, name: "Other Helm", slot: "HEAD", subclass: "Plate", quality: 4, strength: 20 }),
    record({ id: 12, name: "Rare Helm", slot: "HEAD", subclass: "Plate", quality: 3, strength: 40 }),
    record({ id: 13, name: "Cloth Hood", slot: "HEAD", subclass: "Cloth", quality: 4, strength: 50 }),
  ]);
  const bis: BisData = {
    "warrior-fury": {
      p1: {
        HEAD: [
          { id: 99, name: "Missing Helm", source: "Somewhere", rank: 1 },
          { id: 10, name: "Listed Helm", source: "Vendor", rank: 2 },
          { id: 13, name: "Cloth Hood", source: "Boss", rank: 3 },
          { id: 10, name: "Listed Helm", source: "Vendor", rank: 4 },
        ],
      },
      p3: { HEAD: [{ id: 11, name: "Other Helm", source: "P3", rank: 1 }] },
    },
  };
  const options = { slot: "HEAD", specId: "warrior-fury", phase: "p3", className: "WARRIOR", searchText: "", minQuality: 0 };

  it("lists the phase-1 entries first, stand-ins for items that cannot be chosen, then the rest by EP", () => {
    const list = itemSelectorList(db, bis, options);
    expect(list.bis.map((e) => [e.item.id, e.bisRank, e.placeholder])).toEqual([
      [99, 1, true],
      [10, 2, false],
      [13, 3, true],
    ]);
    expect(list.bis[0]!.item).toMatchObject({ icon: "inv_misc_questionmark", quality: 4, itemLevel: 0, requiredLevel: 70, contentPhase: 1 });
    expect(list.bis[0]!.bisSource).toBe("Somewhere");
    expect(list.others.map((e) => e.item.id)).toEqual([12, 11]);
  });

  it("the quality filter hides chosen items but not stand-ins; the search hides both", () => {
    const epic = itemSelectorList(db, bis, { ...options, minQuality: 4 });
    expect(epic.bis.map((e) => e.item.id)).toEqual([99, 13]);
    expect(epic.others.map((e) => e.item.id)).toEqual([11]);
    const searched = itemSelectorList(db, bis, { ...options, searchText: "missing" });
    expect(searched.bis.map((e) => e.item.id)).toEqual([99]);
    expect(searched.others).toEqual([]);
  });
});
