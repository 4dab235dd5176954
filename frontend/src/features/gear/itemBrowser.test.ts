import { describe, expect, it } from "vitest";
import { createItemDatabase } from "./itemDatabase";
import { browseItems, browserPage, hasActiveFilters, itemSlotText, showingText, type BrowserFilters } from "./itemBrowser";
import { INITIAL_BROWSER_FILTERS } from "./itemBrowserStore";
import { record, shippedData } from "./testData";

const db = createItemDatabase([
  record({ id: 1, name: "Plate Helm", slot: "HEAD", subclass: "Plate", itemLevel: 120, quality: 4, strength: 10 }),
  record({ id: 2, name: "Cloth Hood", slot: "HEAD", subclass: "Cloth", itemLevel: 130, quality: 3, intellect: 30 }),
  record({ id: 3, name: "Band", slot: "FINGER1", subclass: "Miscellaneous", itemLevel: 100, quality: 2, strength: 40 }),
  record({ id: 4, name: "Charm", slot: "TRINKET1", subclass: "Miscellaneous", itemLevel: 150, quality: 5 }),
  record({ id: 5, name: "axe of ages", slot: "MAINHAND", subclass: "Axe", itemLevel: 120, quality: 4 }),
]);
const filters = (change: Partial<BrowserFilters>): BrowserFilters => ({ ...INITIAL_BROWSER_FILTERS, minQuality: 0, ...change });
const ids = (change: Partial<BrowserFilters>) => browseItems(db, filters(change)).map((item) => item.id);

describe("browseItems", () => {
  it.each([
    ["item level, highest first", {}, [4, 2, 1, 5, 3]],
    ["item level, lowest first", { sortOrder: "asc" }, [3, 1, 5, 2, 4]],
    ["name ignoring case", { sortBy: "name", sortOrder: "asc" }, [5, 3, 4, 2, 1]],
    ["quality", { sortBy: "quality" }, [4, 1, 5, 2, 3]],
    ["relevance without a specialisation is item level", { sortBy: "relevance" }, [4, 2, 1, 5, 3]],
    ["relevance is EP for the specialisation", { sortBy: "relevance", selectedSpec: "warrior-arms" }, [3, 1, 4, 2, 5]],
    ["search", { searchQuery: "  HOOD " }, [2]],
    ["rings", { selectedSlot: "FINGER" }, [3]],
    ["trinkets", { selectedSlot: "TRINKET" }, [4]],
    ["weapons", { selectedSlot: "MAINHAND" }, [5]],
    ["a warrior may wear cloth, other items pass", { selectedClass: "Warrior" }, [4, 2, 1, 5, 3]],
    ["a mage wears no plate", { selectedClass: "Mage" }, [4, 2, 5, 3]],
    ["phase 1 caps at 125", { selectedPhase: "p1" }, [1, 5, 3]],
    ["rare and better", { minQuality: 3 }, [4, 2, 1, 5]],
  ] as [string, Partial<BrowserFilters>, number[]][])("%s", (_name, change, expected) => expect(ids(change)).toEqual(expected));

  it("knows when filters are set", () => {
    expect(hasActiveFilters({ ...INITIAL_BROWSER_FILTERS, minQuality: 0 })).toBe(false);
    expect(hasActiveFilters(INITIAL_BROWSER_FILTERS)).toBe(true);
    expect(hasActiveFilters(filters({ selectedSlot: "HEAD" }))).toBe(true);
  });

  it("filters and sorts the whole shipped database", () => {
    const all = browseItems(shippedData().db, { ...INITIAL_BROWSER_FILTERS, sortBy: "relevance", selectedSpec: "mage-fire", selectedClass: "Mage" });
    expect(all.length).toBeGreaterThan(1000);
  });
});

describe("paging", () => {
  const list = Array.from({ length: 120 }, (_, i) => i);

  it.each([
    [1, 1, 50, 3],
    [3, 101, 120, 3],
    [4, 1, 50, 3],
    [0, 1, 50, 3],
  ])("page %d shows %d-%d of %d pages", (page, first, last, pages) => {
    const shown = browserPage(list, page, 50);
    expect([shown.first, shown.last, shown.pages]).toEqual([first, last, pages]);
    expect(showingText(shown)).toBe(`Showing ${first}-${last} of 120`);
  });

  it("an empty list is one empty page", () => {
    expect(browserPage([], 2, 50)).toEqual({ items: [], page: 1, pages: 1, total: 0, first: 0, last: 0 });
  });
});

describe("slot text", () => {
  it.each([
    [{ slot: "FINGER1", subclass: "Miscellaneous" }, "Ring"],
    [{ slot: "TRINKET1", subclass: "Miscellaneous" }, "Trinket"],
    [{ slot: "MAINHAND", subclass: "Staff" }, "Staff"],
    [{ slot: "OFFHAND", subclass: "Miscellaneous" }, "Off Hand"],
    [{ slot: "RANGED", subclass: "Libram" }, "Libram"],
    [{ slot: "HEAD", subclass: "Plate" }, "Head"],
  ] as const)("%o reads %s", (item, text) => expect(itemSlotText(item)).toBe(text));
});
