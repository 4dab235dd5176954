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
  if (!Array.isArray(json)) throw new Error("items.json is not a list");
  return json.filter(isItemRecord);
}

/** Stand-ins when items.json cannot be read: a cloth, a plate, a cloth back and a mail piece. */
export const SAMPLE_ITEMS: readonly ItemRecord[] = [
  { id: 21875, name: "Primal Mooncloth Robe", icon: "inv_chest_cloth_04", slot: "CHEST", subclass: "Cloth", quality: 4, itemLevel: 120, requiredLevel: 70, contentPhase: 1, hasEquipEffect: false, hasUseEffect: false, armor: 202, intellect: 20, spellPower: 41, spirit: 20, mp5: 10, healingPower: 80 },
  { id: 28608, name: "Ironstriders of Urgency", icon: "inv_boots_plate_04", slot: "FEET", subclass: "Plate", quality: 4, itemLevel: 115, requiredLevel: 70, contentPhase: 1, hasEquipEffect: false, hasUseEffect: false, armor: 997, stamina: 28, agility: 20, strength: 33 },
  { id: 28672, name: "Drape of the Dark Reavers", icon: "inv_misc_cape_10", slot: "BACK", subclass: "Cloth", quality: 4, itemLevel: 115, requiredLevel: 70, contentPhase: 1, hasEquipEffect: false, hasUseEffect: false, armor: 97, stamina: 21, attackPower: 34, agility: 24, hitRating: 17 },
  { id: 28631, name: "Dragon-Quake Shoulderguards", icon: "inv_shoulder_14", slot: "SHOULDERS", subclass: "Mail", quality: 4, itemLevel: 115, requiredLevel: 70, contentPhase: 1, hasEquipEffect: false, hasUseEffect: false, armor: 609, stamina: 28, intellect: 28, spellPower: 22, mp5: 8, healingPower: 42 },
];
