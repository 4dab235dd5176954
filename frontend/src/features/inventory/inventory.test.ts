import { describe, expect, it } from "vitest";
import type { InventorySearchResult } from "@/bridge";
import { filterInventory, groupInventory, isBank } from "./inventory";

const r = (character: string, location: string, id: number, name: string, count: number): InventorySearchResult => ({
  character,
  location,
  slot: 1,
  item: { id, name, count, link: "" },
});

describe("inventory grouping", () => {
  const results = [
    r("Zed-Realm", "Bag 0", 23424, "Fel Iron Ore", 20),
    r("Zed-Realm", "Bag 1", 23424, "Fel Iron Ore", 7),
    r("Zed-Realm", "Bank 5", 23424, "Fel Iron Ore", 3),
    r("Zed-Realm", "Bag 0", 21877, "Netherweave Cloth", 12),
    r("Ann-Realm", "Bank -1", 22457, "Primal Mana", 1),
  ];

  it("a location beginning with Bank is the bank", () => {
    expect(["Bank 1", "Bank -1", "Bag 0", "bank 2"].map(isBank)).toEqual([true, true, false, false]);
  });

  it("stacks are merged per place and sorted by name", () => {
    const [ann, zed] = groupInventory(results);
    expect(ann).toMatchObject({ character: "Ann-Realm", itemCount: 1, bags: [], bank: [{ name: "Primal Mana", total: 1 }] });
    expect(zed!.itemCount).toBe(4);
    expect(zed!.bags).toEqual([
      { itemId: 23424, name: "Fel Iron Ore", total: 27 },
      { itemId: 21877, name: "Netherweave Cloth", total: 12 },
    ]);
    expect(zed!.bank).toEqual([{ itemId: 23424, name: "Fel Iron Ore", total: 3 }]);
  });

  it("the filter is a case-insensitive name match", () => {
    expect(filterInventory(results, " ORE ").length).toBe(3);
    expect(filterInventory(results, "")).toBe(results);
    expect(filterInventory(results, "zzz")).toEqual([]);
  });
});
