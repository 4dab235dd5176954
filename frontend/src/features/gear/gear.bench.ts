// Speed of the gear tools over the shipped data: `npx vitest bench --run src/features/gear`.
import { bench, describe } from "vitest";
import type { Bag } from "@/bridge";
import { planBestFromBags } from "./bestFromBags";
import { compareItem } from "./compare";
import { itemSelectorList, itemsForSlot } from "./itemChoices";
import { browseItems } from "./itemBrowser";
import { INITIAL_BROWSER_FILTERS } from "./itemBrowserStore";
import { createItemLinker } from "./itemLinker";
import { toPlannerItem } from "./plannerItems";
import { GEAR_SLOTS } from "./slots";
import { calculateStats } from "./statModel";
import { account, character, itemLink, shippedData } from "./testData";
import type { EquippedItems } from "./types";

const { db, bis } = shippedData();

describe("Item Browser: filter and sort all items", () => {
  bench("initial filters (item level)", () => {
    browseItems(db, INITIAL_BROWSER_FILTERS);
  });
  bench("search text, relevance for a specialisation", () => {
    browseItems(db, { ...INITIAL_BROWSER_FILTERS, searchQuery: "of", selectedSpec: "warrior-fury", selectedClass: "Warrior", sortBy: "relevance" });
  });
  bench("all qualities by name", () => {
    browseItems(db, { ...INITIAL_BROWSER_FILTERS, minQuality: 0, sortBy: "name", sortOrder: "asc" });
  });
});

describe("item picker", () => {
  bench("itemsForSlot HEAD", () => {
    itemsForSlot(db, "HEAD", "warrior-fury", "p5", "WARRIOR");
  });
  bench("itemsForSlot FINGER2", () => {
    itemsForSlot(db, "FINGER2", "mage-fire", "p5", "MAGE");
  });
  bench("item selector list MAINHAND", () => {
    itemSelectorList(db, bis, { slot: "MAINHAND", specId: "rogue-combat", phase: "p5", className: "ROGUE", searchText: "", minQuality: 0 });
  });
});

// A full gear set with enchants and gems: the best EP choice of every slot.
const gear: EquippedItems = {};
for (const slot of GEAR_SLOTS) {
  const best = itemsForSlot(db, slot, "warrior-fury", "p3", "WARRIOR")[0];
  if (best) gear[slot] = { ...toPlannerItem(best.item), enchantId: 29192, gemIds: [32409, 24027, null] };
}
const hovered = toPlannerItem(itemsForSlot(db, "HEAD", "warrior-fury", "p1", "WARRIOR")[3]!.item);

describe("stat panel", () => {
  bench("calculateStats on an equip", () => {
    calculateStats("WARRIOR", { ...gear, HEAD: hovered }, "Orc");
  });
  bench("hovered item comparison", () => {
    compareItem("WARRIOR", "Orc", "warrior-fury", gear, "HEAD", hovered);
  });
});

// 300 owned items: 100 in the character's bags, 100 in its bank, 100 in an alt's bags.
const ids = db.items.filter((_, i) => i % 27 === 0).map((item) => item.id).slice(0, 300);
const bags = (list: number[]): Record<string, Bag> => ({
  "0": { size: list.length, items: Object.fromEntries(list.map((id, i) => [String(i + 1), { id, count: 1, link: itemLink(id), name: "" }])) },
});
const owned = account({
  main: character({ name: "Main", class: "WARRIOR", bags: bags(ids.slice(0, 100)), bank: bags(ids.slice(100, 200)) }),
  alt: character({ name: "Alt", class: "MAGE", bags: bags(ids.slice(200, 300)) }),
});

describe("best from my bags", () => {
  bench("300 owned items", () => {
    planBestFromBags(owned, "main", "warrior-fury", db);
  });
});

const linker = createItemLinker(db);
const answer =
  "For your head, Warbringer Battle-Helm from Karazhan is best; until then wear Mask of the Deceiver. Pair Dragonspine Trophy with Bloodlust Brooch, and look for Violet Signet of the Master Assassin. ".repeat(10);

describe("advisor answers", () => {
  bench("linkItemNames on 2 KB", () => {
    linker.link(answer);
  });
  bench("building the linker", () => {
    createItemLinker(db);
  });
});
