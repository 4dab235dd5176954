// The Inventory view's grouping: per character, bags apart from bank, stacks of one item merged.
import type { InventorySearchResult } from "@/bridge";

export interface MergedStack {
  itemId: number;
  name: string;
  total: number;
}

export interface CharacterInventory {
  character: string;
  itemCount: number;
  bags: MergedStack[];
  bank: MergedStack[];
}

/** A location beginning with "Bank" is the bank; every other one is bags. */
export function isBank(location: string): boolean {
  return location.startsWith("Bank");
}

function merge(results: readonly InventorySearchResult[]): MergedStack[] {
  const byItem = new Map<number, MergedStack>();
  for (const r of results) {
    const id = r.item?.id ?? 0;
    const stack = byItem.get(id);
    if (stack) stack.total += r.item.count || 1;
    else byItem.set(id, { itemId: id, name: r.item?.name || `Item ${id}`, total: r.item?.count || 1 });
  }
  return [...byItem.values()].sort((a, b) => a.name.localeCompare(b.name) || a.itemId - b.itemId);
}

/** Case-insensitive name filter. */
export function filterInventory(results: readonly InventorySearchResult[], filter: string): InventorySearchResult[] {
  const needle = filter.trim().toLowerCase();
  if (!needle) return results as InventorySearchResult[];
  return results.filter((r) => (r.item?.name ?? "").toLowerCase().includes(needle));
}

/** Characters in name order with their merged bag and bank stacks. */
export function groupInventory(results: readonly InventorySearchResult[]): CharacterInventory[] {
  const byCharacter = new Map<string, InventorySearchResult[]>();
  for (const r of results) {
    const list = byCharacter.get(r.character);
    if (list) list.push(r);
    else byCharacter.set(r.character, [r]);
  }
  return [...byCharacter.entries()]
    .sort(([a], [b]) => a.localeCompare(b))
    .map(([character, list]) => ({
      character,
      itemCount: list.length,
      bags: merge(list.filter((r) => !isBank(r.location))),
      bank: merge(list.filter((r) => isBank(r.location))),
    }));
}
