// The Item Browser's filtering, sorting and paging over the whole item database.
import { CLASSES } from "./classes";
import { suitsClassArmor } from "./classRules";
import { epScore } from "./ep";
import type { ItemDatabase } from "./itemDatabase";
import { itemLevelCap } from "./phases";
import type { ItemRecord } from "./types";

export type BrowserSortKey = "relevance" | "itemLevel" | "name" | "quality";
export type SortOrder = "asc" | "desc";

export interface BrowserFilters {
  searchQuery: string;
  /** "ALL", a slot key, "FINGER" or "TRINKET". */
  selectedSlot: string;
  /** "ALL" or a Title-case class name. */
  selectedClass: string;
  /** "ALL" or a specialisation id. */
  selectedSpec: string;
  minQuality: number;
  /** "ALL" or "p1" … "p5". */
  selectedPhase: string;
  sortBy: BrowserSortKey;
  sortOrder: SortOrder;
}

export const ALL = "ALL";

export const BROWSER_SLOT_OPTIONS: readonly { value: string; label: string }[] = [
  { value: ALL, label: "All Slots" },
  { value: "HEAD", label: "Head" },
  { value: "NECK", label: "Neck" },
  { value: "SHOULDERS", label: "Shoulders" },
  { value: "BACK", label: "Back" },
  { value: "CHEST", label: "Chest" },
  { value: "WRISTS", label: "Wrists" },
  { value: "HANDS", label: "Hands" },
  { value: "WAIST", label: "Waist" },
  { value: "LEGS", label: "Legs" },
  { value: "FEET", label: "Feet" },
  { value: "FINGER", label: "Ring" },
  { value: "TRINKET", label: "Trinket" },
  { value: "MAINHAND", label: "Weapon" },
  { value: "OFFHAND", label: "Off Hand" },
  { value: "RANGED", label: "Ranged" },
];

export const BROWSER_CLASS_OPTIONS: readonly { value: string; label: string }[] = [
  { value: ALL, label: "All Classes" },
  ...CLASSES.map((c) => ({ value: c.name, label: c.name })),
];

export const BROWSER_PHASE_OPTIONS: readonly { value: string; label: string }[] = [
  { value: ALL, label: "All Phases" },
  { value: "p1", label: "Phase 1" },
  { value: "p2", label: "Phase 2" },
  { value: "p3", label: "Phase 3" },
  { value: "p4", label: "Phase 4" },
  { value: "p5", label: "Phase 5" },
];

/** The lowest quality shown; 0 is every quality. */
export const BROWSER_QUALITY_OPTIONS: readonly { value: number; label: string }[] = [
  { value: 0, label: "All" },
  { value: 2, label: "Uncommon+" },
  { value: 3, label: "Rare+" },
  { value: 4, label: "Epic+" },
];

export const BROWSER_SORT_OPTIONS: readonly { value: BrowserSortKey; label: string }[] = [
  { value: "relevance", label: "Relevance" },
  { value: "itemLevel", label: "Item Level" },
  { value: "name", label: "Name" },
  { value: "quality", label: "Quality" },
];

const SLOT_GROUPS: Readonly<Record<string, readonly string[]>> = {
  FINGER: ["FINGER1", "FINGER2"],
  TRINKET: ["TRINKET1", "TRINKET2"],
};

function slotMatches(itemSlot: string, selected: string): boolean {
  if (selected === ALL) return true;
  return SLOT_GROUPS[selected]?.includes(itemSlot) ?? itemSlot === selected;
}

/** Whether any filter differs from the initial ones (the empty text depends on it). */
export function hasActiveFilters(filters: BrowserFilters): boolean {
  return (
    filters.searchQuery.trim() !== "" ||
    filters.selectedSlot !== ALL ||
    filters.selectedClass !== ALL ||
    filters.selectedSpec !== ALL ||
    filters.selectedPhase !== ALL ||
    filters.minQuality > 0
  );
}

// Each item's place in name order, computed once per database, so that sorting
// by name compares numbers instead of eight thousand strings.
const nameRanks = new WeakMap<ItemDatabase, Map<ItemRecord, number>>();

function nameRanksOf(db: ItemDatabase): Map<ItemRecord, number> {
  let ranks = nameRanks.get(db);
  if (!ranks) {
    const named = db.items.map((item) => ({ item, name: item.name.toLowerCase() }));
    named.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
    ranks = new Map(named.map(({ item }, rank) => [item, rank]));
    nameRanks.set(db, ranks);
  }
  return ranks;
}

/** Sorts by a number computed once per item; equal items keep their order. */
function sortByKey(items: ItemRecord[], keyOf: (item: ItemRecord) => number, direction: number): ItemRecord[] {
  return items
    .map((item) => ({ item, key: keyOf(item) }))
    .sort((a, b) => direction * (a.key - b.key))
    .map(({ item }) => item);
}

/** The items the filters keep, in the chosen order; equal items keep database order. */
export function browseItems(db: ItemDatabase, filters: BrowserFilters): ItemRecord[] {
  const search = filters.searchQuery.trim().toLowerCase();
  const cap = filters.selectedPhase === ALL ? Number.POSITIVE_INFINITY : itemLevelCap(filters.selectedPhase);
  const byClass = filters.selectedClass !== ALL;
  const kept = db.items.filter(
    (item) =>
      slotMatches(item.slot, filters.selectedSlot) &&
      (!search || item.name.toLowerCase().includes(search)) &&
      (!byClass || suitsClassArmor(item, item.slot, filters.selectedClass, false)) &&
      item.itemLevel <= cap &&
      item.quality >= filters.minQuality,
  );
  const direction = filters.sortOrder === "asc" ? 1 : -1;
  switch (filters.sortBy) {
    case "name": {
      const ranks = nameRanksOf(db);
      return sortByKey(kept, (item) => ranks.get(item) ?? 0, direction);
    }
    case "quality":
      return kept.sort((a, b) => direction * (a.quality - b.quality));
    case "relevance": {
      if (filters.selectedSpec === ALL) return kept.sort((a, b) => direction * (a.itemLevel - b.itemLevel));
      return sortByKey(kept, (item) => epScore(item, filters.selectedSpec), direction);
    }
    default:
      return kept.sort((a, b) => direction * (a.itemLevel - b.itemLevel));
  }
}

export interface BrowserPage<T> {
  items: T[];
  /** The page shown: a page beyond the end shows page 1. */
  page: number;
  pages: number;
  total: number;
  /** 1-based positions of the first and last item shown (0 when empty). */
  first: number;
  last: number;
}

export function browserPage<T>(all: readonly T[], page: number, pageSize: number): BrowserPage<T> {
  const size = Math.max(1, Math.floor(pageSize) || 1);
  const pages = Math.max(1, Math.ceil(all.length / size));
  const shown = Number.isInteger(page) && page >= 1 && page <= pages ? page : 1;
  const start = (shown - 1) * size;
  const items = all.slice(start, start + size);
  return { items, page: shown, pages, total: all.length, first: items.length ? start + 1 : 0, last: start + items.length };
}

/** "Showing 1-50 of 812". */
export function showingText(page: BrowserPage<unknown>): string {
  return `Showing ${page.first}-${page.last} of ${page.total}`;
}

const GROUP_LABELS: Readonly<Record<string, string>> = { FINGER1: "Ring", TRINKET1: "Trinket", MAINHAND: "Weapon", OFFHAND: "Off Hand" };
const SUBCLASS_SLOTS = new Set(["MAINHAND", "OFFHAND", "RANGED"]);

/** How a list names an item's slot: weapons, off-hand items and ranged items by their kind. */
export function itemSlotText(item: Pick<ItemRecord, "slot" | "subclass">): string {
  if (SUBCLASS_SLOTS.has(item.slot) && item.subclass && item.subclass !== "Miscellaneous") return item.subclass;
  return GROUP_LABELS[item.slot] ?? BROWSER_SLOT_OPTIONS.find((option) => option.value === item.slot)?.label ?? item.slot;
}
