import { describe, expect, it } from "vitest";
import { epScore, epTotal, specStatValue } from "./ep";
import { toPlannerItem } from "./plannerItems";
import { record, shippedData } from "./testData";

describe("epScore", () => {
  const crab = () => shippedData().db.byId.get(24125)!; // Figurine - Dawnstone Crab: defense and a use effect, item level 115

  it("a trinket with no counted stat but a use effect scores 500 + 3 × item level; equipped it scores its item level", () => {
    expect(crab().itemLevel).toBe(115);
    expect(epScore(crab(), "warrior-fury")).toBe(845);
    expect(epScore(toPlannerItem(crab()), "warrior-fury")).toBe(115);
  });

  it.each([
    ["counted stats × 10 + item level", record({ id: 1, itemLevel: 100, strength: 10, stamina: 5, intellect: 99 }), "warrior-fury", 250],
    ["negative stats are left out", record({ id: 2, itemLevel: 100, strength: -5, agility: 3 }), "warrior-fury", 130],
    ["no item level counts 0", record({ id: 3, itemLevel: 0, strength: 1 }), "warrior-fury", 10],
    ["an unknown specialisation counts no stat", record({ id: 4, itemLevel: 80, strength: 9 }), "nobody", 80],
    ["an equip effect without counted stats", record({ id: 5, itemLevel: 100, hasEquipEffect: true, spirit: 4 }), "warrior-fury", 800],
    ["an effect does not matter when a stat counts", record({ id: 6, itemLevel: 100, hasUseEffect: true, strength: 1 }), "warrior-fury", 110],
  ])("%s", (_name, item, spec, expected) => expect(epScore(item, spec)).toBe(expected));

  it("healers count an item's whole healing bonus; damage casters only its spell damage", () => {
    const robe = shippedData().db.byId.get(21875)!; // spellPower 41, healingPower 80, int 20, spirit 20, mp5 10
    expect(epScore(robe, "priest-holy")).toBe((41 + 80 + 20 + 20 + 10) * 10 + 120);
    expect(epScore(robe, "priest-shadow")).toBe((41 + 20 + 20) * 10 + 120);
    expect(epScore(toPlannerItem(robe), "priest-holy")).toBe((41 + 80 + 20 + 20 + 10) * 10 + 120);
  });

  it("sums a gear set", () => {
    const items = [toPlannerItem(record({ id: 7, itemLevel: 10, strength: 1 })), undefined, toPlannerItem(record({ id: 8, itemLevel: 5 }))];
    expect(epTotal(items, "warrior-arms")).toBe(25);
  });
});

describe("specStatValue (enchants and gems)", () => {
  it.each([
    [{ healingPower: 66, stamina: 20 }, "priest-holy", 86],
    [{ healingPower: 66, stamina: 20 }, "mage-fire", 20],
    [{ attackPower: 30, meleeCrit: 10 }, "warrior-fury", 40],
    [{ spellPower: 18, spellCrit: 10 }, "warrior-fury", 0],
    [{ spellPower: 18, spellCrit: 10 }, "mage-fire", 28],
    [{ agility: 0 }, "mage-fire", 0],
    [{ strength: 5 }, "nobody", 0],
  ])("%o for %s is %d", (stats, spec, value) => expect(specStatValue(stats, spec)).toBe(value));
});
