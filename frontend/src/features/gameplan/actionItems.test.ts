import { describe, expect, it } from "vitest";
import type { AHPrices } from "@/bridge";
import {
  GEAR_SLOTS,
  bisList,
  createItemDatabase,
  emptySheet,
  epScore,
  equipmentFromLinks,
  findItem,
  type EquippedItems,
  type GearSlot,
  type PlannerItem,
  type StatSheet,
} from "@/features/gear";
import { itemLink, record, shippedData } from "@/features/gear/testData";
import { actionItems, type ActionItemsInput } from "./actionItems";
import { bestEnchant, bestGem, priceInfo } from "./recommendations";

const { db, bis, thresholds } = shippedData();
const sheet = (values: Partial<StatSheet>): StatSheet => ({ ...emptySheet(), ...values });
const planned = (id: number, name: string, extra: Partial<PlannerItem> = {}): PlannerItem => ({ id, name, icon: "", quality: 4, itemLevel: 1, slot: "HEAD", stats: {}, ...extra });

const fullyFine = sheet({ meleeHit: 200, attackPower: 3000, meleeCritPercent: 40, expertise: 40, meleeHaste: 200 });
const base: ActionItemsInput = {
  sheet: fullyFine,
  items: {},
  specId: "warrior-fury",
  phase: "p1",
  role: "melee_dps",
  ahScan: null,
  db,
  bis: {},
  thresholds,
  itemsFromLinks: false,
};
const run = (change: Partial<ActionItemsInput>) => actionItems({ ...base, ...change });
const only = (category: string, change: Partial<ActionItemsInput>) => run(change).filter((item) => item.category === category);

describe("stat caps", () => {
  it("a hit cap not reached is critical", () => {
    expect(only("Stat Caps", { sheet: sheet({ ...fullyFine, meleeHit: 100 }) })).toEqual([
      {
        id: "cap-meleeHit",
        priority: "critical",
        title: "Hit Cap not reached",
        description: "You need 42 more hit cap (100/142). 9% hit rating — eliminates yellow (special attack) misses vs level 73 bosses.",
        category: "Stat Caps",
      },
    ]);
    expect(only("Stat Caps", { sheet: sheet({ ...fullyFine, meleeHit: 100 }), phase: "p2" })[0]!.description).toContain("eliminates yellow misses vs bosses.");
  });
});

describe("enchants", () => {
  it("names the best enchant, its stats, source and a search link", () => {
    expect(only("Enchants", { items: { HEAD: planned(1, "Helm") } })).toEqual([
      {
        id: "enchant-HEAD",
        priority: "high",
        title: "Missing enchant: Head — Glyph of Ferocity",
        description: "Helm has no enchant. +34 AP, +16 hit · Source: Cenarion Expedition - Revered",
        category: "Enchants",
        wowheadUrl: "https://www.wowhead.com/tbc/search?q=Glyph%20of%20Ferocity",
      },
    ]);
  });

  it("without an enchant worth anything it points to the class guide", () => {
    expect(only("Enchants", { specId: "nobody", items: { HEAD: planned(1, "Helm") } })).toEqual([
      {
        id: "enchant-HEAD",
        priority: "high",
        title: "Missing enchant: Head",
        description: "Helm has no enchant. Check your class guide for the best head enchant.",
        category: "Enchants",
      },
    ]);
  });

  it("skips enchanted items, necks, held off-hand items and wands", () => {
    const local = createItemDatabase([
      record({ id: 2, slot: "OFFHAND", subclass: "Miscellaneous" }),
      record({ id: 3, slot: "RANGED", subclass: "Wand" }),
    ]);
    const items: EquippedItems = {
      HEAD: planned(1, "Helm", { enchantId: 29192 }),
      NECK: planned(4, "Neck"),
      OFFHAND: planned(2, "Orb"),
      RANGED: planned(3, "Wand"),
    };
    expect(only("Enchants", { db: local, items, specId: "mage-fire", role: "ranged_dps" })).toEqual([]);
  });

  it.each([
    ["a two-hander gets the two-hand enchant", { id: 10, slot: "MAINHAND", subclass: "Staff" }, "druid-feral", "Mongoose"],
    ["a hunter's two-hander too, when it is worth more", { id: 10, slot: "MAINHAND", subclass: "Polearm" }, "hunter-survival", "Mongoose"],
    ["a one-hander never gets it", { id: 11, slot: "MAINHAND", subclass: "Sword" }, "rogue-combat", "Mongoose"],
    ["spec-bound enchants need the spec", { id: 11, slot: "MAINHAND", subclass: "Dagger" }, "mage-frost", "Enchant Weapon - Soulfrost"],
    ["others take the general one", { id: 11, slot: "MAINHAND", subclass: "Dagger" }, "priest-holy", "Enchant Weapon - Major Spellpower"],
  ] as const)("%s", (_name, rec, spec, enchant) => {
    expect(bestEnchant("MAINHAND", record(rec), spec, "p1")?.name).toBe(enchant);
  });

  it.each([
    ["the threat enchant for casters", "BACK", "mage-fire", "Enchant Cloak - Subtlety"],
    ["healers count healing", "LEGS", "priest-holy", "Golden Spellthread"],
    ["damage casters do not", "LEGS", "mage-fire", "Runic Spellthread"],
    ["later phases open later enchants", "BACK", "warrior-protection", "Enchant Cloak - Greater Agility"],
  ])("%s", (_name, slot, spec, enchant) => expect(bestEnchant(slot, undefined, spec, "p1")?.name).toBe(enchant));
});

describe("gems", () => {
  const scan: AHPrices = {
    realm: "R",
    faction: "Alliance",
    scanTime: 0,
    items: {
      "24036": { itemId: 24036, name: "Bright Living Ruby", category: "Gem", quality: 3, currentPrice: 500000, lastUpdate: 0, history: { "2024-01-07": 450000, "2024-01-01": 400000 }, source: "x", needsEnrichment: false },
    },
  };

  it("a head item with the third gem set has a meta socket and one other empty socket", () => {
    const items = equipmentFromLinks({ "1": { id: 30000, name: "Helm", link: itemLink(30000, 3003, [0, 0, 24027]) } });
    expect(items.HEAD!.gemIds).toEqual([null, null, 24027]);
    expect(only("Gems", { items, itemsFromLinks: true, ahScan: scan })).toEqual([
      {
        id: "gems-HEAD-meta",
        priority: "high",
        title: "Empty meta socket: Head — Powerful Earthstorm Diamond",
        description: "Helm needs a meta gem. +18 sta",
        category: "Gems",
        recommendedItemId: 25896,
        wowheadUrl: "https://www.wowhead.com/tbc/search?q=Powerful%20Earthstorm%20Diamond",
      },
      {
        id: "gems-HEAD",
        priority: "high",
        title: "Empty gem socket: Head — Bright Living Ruby",
        description: "Helm has 1 empty socket. +16 AP",
        category: "Gems",
        goldCost: 500000,
        priceChange: 25,
        recommendedItemId: 24036,
        wowheadUrl: "https://www.wowhead.com/tbc/search?q=Bright%20Living%20Ruby",
      },
    ]);
  });

  it("counts several empty sockets; a head with one socket has no meta", () => {
    const items: EquippedItems = { CHEST: planned(1, "Robe", { gemIds: [null, null, 5] }), HEAD: planned(2, "Cap", { gemIds: [null] }) };
    const found = only("Gems", { items });
    expect(found.map((item) => [item.id, item.title])).toEqual([
      ["gems-HEAD", "Empty gem socket: Head — Bright Living Ruby"],
      ["gems-CHEST", "Empty gem sockets: Chest — Bright Living Ruby"],
    ]);
    expect(found[1]!.description).toBe("Robe has 2 empty sockets. +16 AP");
  });

  it("the best gem for a colour, or the first of equal value", () => {
    expect(bestGem("priest-holy", "p3", "red")?.name).toBe("Teardrop Crimson Spinel");
    expect(bestGem("warrior-protection", "p1", "blue")?.name).toBe("Solid Star of Elune");
    expect(bestGem("nobody", "p1")?.name).toBe("Bold Living Ruby");
  });

  it.each([
    ["no scan", undefined, undefined],
    ["one history entry", { "2024-01-01": 1 }, { goldCost: 500 }],
    ["oldest 0", { "2024-01-01": 0, "2024-01-02": 5 }, { goldCost: 500 }],
    ["a fall of 50 %", { "2024-01-09": 700, "2024-01-02": 1000 }, { goldCost: 500, priceChange: -50 }],
  ])("price information with %s", (_name, history, expected) => {
    const ah = history
      ? ({ items: { "7": { itemId: 7, currentPrice: 500, history } } } as unknown as AHPrices)
      : undefined;
    expect(priceInfo(7, ah)).toEqual(expected);
  });
});

describe("missing gear", () => {
  it("lists every empty slot but the off hand beside a two-hander", () => {
    const items = equipmentFromLinks({ "16": { id: 944, name: "Elemental Mage Staff", link: itemLink(944, 2000) } });
    const empty = only("Missing Gear", { items, itemsFromLinks: true });
    expect(empty).toHaveLength(15);
    expect(empty.map((item) => item.id)).not.toContain("empty-OFFHAND");
    expect(empty[0]).toEqual({
      id: "empty-HEAD",
      priority: "medium",
      title: "Empty slot: Head",
      description: "No item equipped in your Head slot. Check dungeons, reputation vendors, or the AH for upgrades.",
      category: "Missing Gear",
    });
  });
});

describe("gear upgrades", () => {
  it("lists only the five largest gains, best first, with the item page", () => {
    const items: EquippedItems = Object.fromEntries(GEAR_SLOTS.map((slot) => [slot, planned(1, "Junk", { slot })]));
    const upgrades = only("Gear Upgrades", { bis, items });
    const gains = GEAR_SLOTS.map((slot) => {
      const best = bisList(bis, "warrior-fury", slot, "p1").find((entry) => entry.id !== 1);
      const found = best && findItem(db, best.id);
      return { slot, gain: found ? epScore(found, "warrior-fury") - 1 : 0 };
    })
      .filter((g) => g.gain > 0)
      .sort((a, b) => b.gain - a.gain);
    expect(gains.length).toBeGreaterThan(5);
    expect(upgrades.map((u) => u.id)).toEqual(gains.slice(0, 5).map((g) => `upgrade-${g.slot}`));
    expect(upgrades[0]!.wowheadUrl).toMatch(/^https:\/\/www\.wowhead\.com\/tbc\/item=\d+$/);
    expect(upgrades[0]!.description).toMatch(/^BiS upgrade from .+\. Replace your current .+ item\.$/);
  });

  it("items read from links are scored by their database record; the best item worn is no upgrade", () => {
    const best = bisList(bis, "warrior-fury", "HEAD", "p1")[0]!;
    const worn = (id: number) => equipmentFromLinks({ "1": { id, name: "x", link: itemLink(id) } });
    expect(only("Gear Upgrades", { bis, items: worn(best.id), itemsFromLinks: true })).toEqual([]);
    // Thundering Greathelm (rank 3) has more EP than the rank-1 helm by its record, though its link carries no stats.
    expect(only("Gear Upgrades", { bis, items: worn(28775), itemsFromLinks: true })).toEqual([]);
    expect(only("Gear Upgrades", { bis, items: worn(28775), itemsFromLinks: false })).toHaveLength(1);
    // An item the database lacks counts 0.
    expect(only("Gear Upgrades", { bis, items: worn(1), itemsFromLinks: true }).map((u) => u.title)).toEqual([`Upgrade Head: ${best.name}`]);
  });

  it("a rank-1 ring worn in the other ring slot is not this slot's upgrade", () => {
    const rings = bisList(bis, "warrior-fury", "FINGER1", "p1");
    const [first, second] = rings;
    const items: EquippedItems = { FINGER1: planned(second!.id, "b", { slot: "FINGER1" }), FINGER2: planned(first!.id, "a", { slot: "FINGER2" }) };
    const upgrades = only("Gear Upgrades", { bis, items, itemsFromLinks: false }).map((u) => u.id);
    expect(upgrades).not.toContain("upgrade-FINGER1");
  });
});

describe("benchmarks", () => {
  it.each([
    [1106, true],
    [1120, false],
  ])("attack power %d of 1400 gives a tip: %s", (attackPower, tip) => {
    const found = only("Benchmarks", { sheet: sheet({ ...fullyFine, attackPower }) });
    expect(found.length > 0).toBe(tip);
    if (tip) {
      expect(found[0]).toEqual({
        id: "benchmark-attackPower",
        priority: "info",
        title: "Attack Power below target",
        description: "Your attack power is 1106 (target: 1400 for Karazhan / Gruul / Mag).",
        category: "Benchmarks",
      });
    }
  });

  it("no thresholds, no cap or benchmark tips", () => {
    const tips = run({ thresholds: { tiers: [] }, sheet: emptySheet() }).filter((item) => item.category === "Stat Caps" || item.category === "Benchmarks");
    expect(tips).toEqual([]);
  });
});

describe("order", () => {
  it("caps, enchants, gems, missing gear, upgrades, benchmarks", () => {
    const slots = Object.fromEntries(GEAR_SLOTS.filter((s) => s !== "HEAD").map((slot) => [slot, planned(1, "Junk", { slot, enchantId: 1 })])) as Record<GearSlot, PlannerItem>;
    const items: EquippedItems = { ...slots, CHEST: planned(1, "Junk", { slot: "CHEST", gemIds: [null] }) };
    delete items.HEAD;
    const categories = run({ sheet: emptySheet(), items, bis }).map((item) => item.category);
    expect([...new Set(categories)]).toEqual(["Stat Caps", "Enchants", "Gems", "Missing Gear", "Gear Upgrades", "Benchmarks"]);
  });
});
