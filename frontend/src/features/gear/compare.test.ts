import { describe, expect, it } from "vitest";
import { compareItem } from "./compare";
import { toPlannerItem } from "./plannerItems";
import { record } from "./testData";

const helm = toPlannerItem(record({ id: 1, name: "Old Helm", slot: "HEAD", itemLevel: 100, strength: 10, stamina: 10 }));
const better = record({ id: 2, name: "New Helm", slot: "HEAD", itemLevel: 110, strength: 20, critRating: 5, hasUseEffect: true });

describe("comparing a hovered item", () => {
  it("lists the changed fields in order, without health and mana, and the EP change", () => {
    const result = compareItem("Warrior", "Human", "warrior-fury", { HEAD: helm }, "HEAD", toPlannerItem(better), better);
    expect(result.header).toBe("vs. Old Helm");
    expect(result.changes.map((c) => [c.field, c.text])).toEqual([
      ["strength", "+10"],
      ["stamina", "-10"],
      ["attackPower", "+20"],
      ["meleeCrit", "+5"],
      ["spellCrit", "+5"],
    ]);
    expect(result.epChange).toBe(250 + 110 - (200 + 100));
    expect(result.epChangeText).toBe("+60");
  });

  it("against an empty slot, and an identical item changes nothing", () => {
    expect(compareItem("Warrior", null, "warrior-fury", {}, "HEAD", helm).header).toBe("vs. Empty slot");
    const same = compareItem("Warrior", null, "warrior-fury", { HEAD: helm }, "HEAD", helm);
    expect(same.changes).toEqual([]);
    expect(same.epChangeText).toBe("+0");
  });
});
