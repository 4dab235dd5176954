import { describe, expect, it } from "vitest";
import type { Bag } from "@/bridge";
import { bagPlanToEquipped, ownerText, planBestFromBags } from "./bestFromBags";
import { createItemDatabase } from "./itemDatabase";
import { account, character, itemLink, record, shippedData } from "./testData";

// Fury EP counts strength among others: EP = strength × 10 + item level.
const db = createItemDatabase([
  record({ id: 101, name: "Worn Helm", slot: "HEAD", subclass: "Plate", itemLevel: 100, strength: 10 }),
  record({ id: 102, name: "Better Helm", slot: "HEAD", subclass: "Plate", itemLevel: 100, strength: 30 }),
  record({ id: 111, name: "Old Trinket", slot: "TRINKET1", itemLevel: 100, strength: 5 }),
  record({ id: 112, name: "Fine Trinket", slot: "TRINKET1", itemLevel: 100, strength: 20 }),
  record({ id: 113, name: "Great Trinket", slot: "TRINKET1", itemLevel: 100, strength: 40 }),
  record({ id: 121, name: "Sword", slot: "MAINHAND", subclass: "Sword", itemLevel: 100, strength: 10 }),
  record({ id: 122, name: "Axe", slot: "MAINHAND", subclass: "Axe", itemLevel: 100, strength: 10 }),
  record({ id: 123, name: "Great Staff", slot: "MAINHAND", subclass: "Staff", itemLevel: 100, strength: 60 }),
  record({ id: 131, name: "Mighty Wand", slot: "RANGED", subclass: "Wand", itemLevel: 100, strength: 99 }),
  record({ id: 132, name: "Silk Gloves", slot: "HANDS", subclass: "Cloth", itemLevel: 100, strength: 50 }),
  record({ id: 133, name: "Future Legs", slot: "LEGS", subclass: "Plate", itemLevel: 100, strength: 50, requiredLevel: 80 }),
  record({ id: 141, name: "Soulbound Ring", slot: "FINGER1", itemLevel: 100, strength: 50 }),
  record({ id: 142, name: "Tradeable Ring", slot: "FINGER1", itemLevel: 100, strength: 45 }),
  record({ id: 143, name: "Own Ring", slot: "FINGER1", itemLevel: 100, strength: 1 }),
]);
const boe = new Set([102, 142, 132]);
const bindsOnEquip = (id: number) => boe.has(id);

const bag = (...ids: number[]): Record<string, Bag> => ({
  "0": { size: 16, items: Object.fromEntries(ids.map((id, i) => [String(i + 1), { id, count: 1, link: itemLink(id), name: `#${id}` }])) },
});

const worn = (pairs: [number, number][]) => Object.fromEntries(pairs.map(([slot, id]) => [String(slot), { id, link: itemLink(id), name: `#${id}` }]));

const fixture = account({
  "Brak-Realm": character({
    name: "Brak",
    class: "WARRIOR",
    equipment: worn([
      [1, 101],
      [13, 111],
      [14, 112],
      [16, 121],
      [17, 122],
      [11, 999],
    ]),
    bags: bag(113, 123, 131, 132, 133, 777777),
    bank: bag(143),
  }),
  "Ilsa-Realm": character({ name: "Ilsa", class: "MAGE", bags: bag(141), bank: bag(102, 142), equipment: worn([[1, 102]]) }),
});

describe("best from my bags", () => {
  const plan = planBestFromBags(fixture, "Brak-Realm", "warrior-fury", db, { bindsOnEquip });
  const bySlot = Object.fromEntries(plan.slots.map((s) => [s.slot, s]));

  it("puts the better trinket from the bags beside the better worn one", () => {
    expect(bySlot.TRINKET1!.planned?.record.id).toBe(113);
    expect(bySlot.TRINKET1!.gain).toBe(500 - 150);
    expect(bySlot.TRINKET2!.planned?.record.id).toBe(112);
    expect(bySlot.TRINKET2!.changed).toBe(false);
    expect(bySlot.TRINKET2!.gain).toBe(0);
  });

  it("a two-hander worth more than both hands empties the off hand", () => {
    expect(bySlot.MAINHAND!.planned?.record.id).toBe(123);
    expect(bySlot.MAINHAND!.gain).toBe(700 - 200);
    expect(bySlot.OFFHAND!.planned).toBeNull();
    expect(bySlot.OFFHAND!.gain).toBe(-200);
    expect(bySlot.OFFHAND!.changed).toBe(true);
  });

  it("leaves out what the class cannot use or the character cannot wear yet", () => {
    expect(bySlot.RANGED!.planned).toBeNull();
    expect(bySlot.LEGS!.planned).toBeNull();
    expect(bySlot.HANDS!.planned?.record.id).toBe(132); // warriors may wear cloth
  });

  it("takes Bind-on-Equip items from other characters, marked with the owner, never their soulbound or worn items", () => {
    expect(bySlot.HEAD!.planned?.record.id).toBe(102);
    expect(ownerText(bySlot.HEAD!.planned!)).toBe("from Ilsa");
    expect(bySlot.HEAD!.planned?.place).toBe("bank");
    expect(bySlot.FINGER1!.planned?.record.id).toBe(142);
    expect(bySlot.FINGER2!.planned?.record.id).toBe(143);
  });

  it("an unknown worn item counts 0 EP and is never planned; unknown bag items are skipped", () => {
    expect(bySlot.FINGER1!.current).toEqual({ id: 999, name: "#999", ep: 0, known: false });
    expect(plan.slots.some((s) => s.planned?.record.id === 777777)).toBe(false);
  });

  it("adds up the gains and counts the changed slots", () => {
    expect(plan.totalGain).toBe(plan.slots.reduce((sum, s) => sum + s.gain, 0));
    expect(plan.changedSlots).toBe(plan.slots.filter((s) => s.changed).length);
    expect(plan.slots).toHaveLength(17);
  });

  it("equips the plan as planner items with the links' enchants and gems", () => {
    const withEnchant = account({
      "A-R": character({ name: "A", class: "Warrior", equipment: {}, bags: { "1": { size: 4, items: { "1": { id: 102, count: 1, link: itemLink(102, 3003, [0, 24027, 0]), name: "h" } } } } }),
    });
    const items = bagPlanToEquipped(planBestFromBags(withEnchant, "A-R", "warrior-fury", db, { bindsOnEquip }));
    expect(items.HEAD).toMatchObject({ id: 102, enchantId: 3003, gemIds: [null, 24027], stats: { strength: 30 } });
    expect(Object.keys(items)).toEqual(["HEAD"]);
  });

  it("a shield user keeps a one-hander and shield over a weaker two-hander; ties keep what is worn", () => {
    const shieldDb = createItemDatabase([
      record({ id: 1, slot: "MAINHAND", subclass: "Mace", itemLevel: 100, stamina: 20 }),
      record({ id: 2, slot: "OFFHAND", subclass: "Shield", itemLevel: 100, stamina: 20 }),
      record({ id: 3, slot: "MAINHAND", subclass: "Staff", itemLevel: 100, stamina: 30 }),
      record({ id: 4, slot: "FINGER1", itemLevel: 100, stamina: 5 }),
      record({ id: 5, slot: "FINGER1", itemLevel: 100, stamina: 5 }),
    ]);
    const paladin = account({
      "P-R": character({ name: "P", class: "PALADIN", equipment: worn([[16, 1], [17, 2], [12, 4]]), bags: bag(3, 5) }),
    });
    const result = planBestFromBags(paladin, "P-R", "paladin-protection", shieldDb);
    const slots = Object.fromEntries(result.slots.map((s) => [s.slot, s]));
    expect(slots.MAINHAND!.planned?.record.id).toBe(1);
    expect(slots.OFFHAND!.planned?.record.id).toBe(2);
    // Paladins have no staff skill; the worn ring stays in its slot.
    expect(slots.FINGER2!.planned?.record.id).toBe(4);
    expect(slots.FINGER2!.changed).toBe(false);
    expect(slots.FINGER1!.planned?.record.id).toBe(5);
  });

  it("only dual wielders put a one-hander in the off hand", () => {
    // Two one-handed swords of the shipped item list.
    const rogue = account({ "R-R": character({ name: "R", class: "ROGUE", bags: bag(27673, 25155) }) });
    const mage = account({ "M-R": character({ name: "M", class: "MAGE", bags: bag(27673, 25155) }) });
    const hands = (result: ReturnType<typeof planBestFromBags>) =>
      ["MAINHAND", "OFFHAND"].map((slot) => result.slots.find((s) => s.slot === slot)!.planned?.record.id ?? null);
    expect(hands(planBestFromBags(rogue, "R-R", "rogue-combat", shippedData().db))).toEqual([27673, 25155]);
    expect(hands(planBestFromBags(mage, "M-R", "mage-fire", shippedData().db))).toEqual([27673, null]);
  });

  it("an unknown character gives an empty plan", () => {
    expect(planBestFromBags(fixture, "Nobody", "warrior-fury", db)).toEqual({ slots: [], totalGain: 0, changedSlots: 0 });
  });

  it("works on the shipped items and the shipped binding list", () => {
    const real = account({
      "H-R": character({ name: "H", class: "HUNTER", equipment: worn([[18, 28772]]), bags: bag(30906) }),
      "A-R": character({ name: "A", class: "PRIEST", bags: bag(28830, 944) }),
    });
    const result = planBestFromBags(real, "H-R", "hunter-beastmastery", shippedData().db);
    const planned = Object.fromEntries(result.slots.map((s) => [s.slot, s.planned]));
    expect(planned.RANGED?.record.name).toBe("Bristleblitz Striker");
    expect(planned.MAINHAND?.record.name).toBe("Elemental Mage Staff"); // binds when equipped
    expect(planned.MAINHAND && ownerText(planned.MAINHAND)).toBe("from A");
    expect(planned.TRINKET1).toBeNull(); // Dragonspine Trophy binds when picked up
  });
});
