// The gear planner's item database (items.json), indexed by id.
import type { ItemRecord } from "./types";

export interface ItemDatabase {
  readonly items: readonly ItemRecord[];
  readonly byId: ReadonlyMap<number, ItemRecord>;
}

export function createItemDatabase(items: readonly ItemRecord[]): ItemDatabase {
  const byId = new Map<number, ItemRecord>();
  for (const item of items) if (!byId.has(item.id)) byId.set(item.id, item);
  return { items, byId };
}

export const EMPTY_ITEM_DATABASE: ItemDatabase = createItemDatabase([]);

export function findItem(db: ItemDatabase, id: number | null | undefined): ItemRecord | undefined {
  return id ? db.byId.get(id) : undefined;
}

function isItemRecord(value: unknown): value is ItemRecord {
  if (value === null || typeof value !== "object") return false;
  const record = value as Partial<ItemRecord>;
  return (
    typeof record.id === "number" &&
    typeof record.name === "string" &&
    typeof record.slot === "string" &&
    typeof record.itemLevel === "number" &&
    typeof record.quality === "number"
  );
}

/** Keeps the well-formed records of a parsed items.json; anything but a list is unusable. */
export function parseItemList(json: unknown): ItemRecord[] {
  if (!Array.isArray(json)) throw new Error("not a list of items");
  return json.filter(isItemRecord);
}
