// The items a slot can be filled with, best EP first, and the item picker's
// list with the best-in-slot entries on top.
import { bisList } from "./bis";
import { classDefinition } from "./classes";
import { epScore } from "./ep";
import type { ItemDatabase } from "./itemDatabase";
import { itemLevelCap } from "./phases";
import { suitsClassArmor } from "./classRules";
import { fitsSlot } from "./slots";
import type { BisData, ItemRecord } from "./types";

export interface ScoredItem {
  item: ItemRecord;
  ep: number;
}

const MIN_QUALITY = 2;
const warnedClasses = new Set<string>();

function warnUnknownClass(className: string): void {
  if (warnedClasses.has(className)) return;
  warnedClasses.add(className);
  console.warn(`[Gear] Unknown class "${className}": no armour restriction applied`);
}

export function itemsForSlot(
  db: ItemDatabase,
  slot: string,
  specId: string | null | undefined,
  phase: string,
  className: string,
  searchText = "",
  primaryArmorOnly = true,
): ScoredItem[] {
  if (!classDefinition(className)) warnUnknownClass(className);
  const search = searchText.trim().toLowerCase();
  const cap = itemLevelCap(phase);
  const scored: ScoredItem[] = [];
  for (const item of db.items) {
    if (!fitsSlot(item.slot, slot)) continue;
    if (search && !item.name.toLowerCase().includes(search)) continue;
    if (!suitsClassArmor(item, slot, className, primaryArmorOnly)) continue;
    if (item.itemLevel > cap || item.quality < MIN_QUALITY) continue;
    const ep = epScore(item, specId);
    if (ep > 0) scored.push({ item, ep });
  }
  return scored.sort((a, b) => b.ep - a.ep);
}

export interface SelectorEntry {
  item: ItemRecord;
  ep: number;
  /** Set for best-in-slot entries. */
  bisRank?: number;
  bisSource?: string;
  /** A listed item that is not among the slot's choices; `item` is then a stand-in. */
  placeholder: boolean;
}

export interface SelectorList {
  bis: SelectorEntry[];
  others: SelectorEntry[];
}

/** The stand-in of a best-in-slot entry whose item cannot be chosen. */
function placeholderItem(id: number, name: string, slot: string): ItemRecord {
  return {
    id,
    name,
    icon: "inv_misc_questionmark",
    slot: slot as ItemRecord["slot"],
    subclass: "",
    quality: 4,
    itemLevel: 0,
    requiredLevel: 70,
    contentPhase: 1,
    hasEquipEffect: false,
    hasUseEffect: false,
  };
}

export interface SelectorOptions {
  slot: string;
  specId: string | null | undefined;
  phase: string;
  className: string;
  searchText: string;
  /** 0 for all, else the lowest quality shown. */
  minQuality: number;
}

/**
 * The item picker's list: the phase-1 best-in-slot entries of the slot first
 * (whatever phase is chosen), then the other choices in EP order.
 */
export function itemSelectorList(db: ItemDatabase, bis: BisData, options: SelectorOptions): SelectorList {
  const choices = itemsForSlot(db, options.slot, options.specId, options.phase, options.className, options.searchText);
  const search = options.searchText.trim().toLowerCase();
  const passesQuality = (item: ItemRecord) => options.minQuality === 0 || item.quality >= options.minQuality;
  const choiceById = new Map(choices.map((choice) => [choice.item.id, choice]));
  const listed = new Set<number>();
  const bisEntries: SelectorEntry[] = [];
  for (const entry of bisList(bis, options.specId, options.slot, "p1")) {
    if (listed.has(entry.id)) continue;
    listed.add(entry.id);
    const choice = choiceById.get(entry.id);
    if (choice) {
      if (passesQuality(choice.item)) bisEntries.push({ ...choice, bisRank: entry.rank, bisSource: entry.source, placeholder: false });
      continue;
    }
    if (search && !entry.name.toLowerCase().includes(search)) continue;
    bisEntries.push({
      item: placeholderItem(entry.id, entry.name, options.slot),
      ep: 0,
      bisRank: entry.rank,
      bisSource: entry.source,
      placeholder: true,
    });
  }
  const others = choices
    .filter((choice) => !listed.has(choice.item.id) && passesQuality(choice.item))
    .map((choice) => ({ ...choice, placeholder: false }));
  return { bis: bisEntries, others };
}
