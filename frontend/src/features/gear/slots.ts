// Slot keys, the game's inventory slot numbers, labels and the slot-fitting rule.
import type { GearSlot, InventorySlot } from "./types";

export const GEAR_SLOTS: readonly GearSlot[] = [
  "HEAD",
  "NECK",
  "SHOULDERS",
  "BACK",
  "CHEST",
  "WRISTS",
  "HANDS",
  "WAIST",
  "LEGS",
  "FEET",
  "FINGER1",
  "FINGER2",
  "TRINKET1",
  "TRINKET2",
  "MAINHAND",
  "OFFHAND",
  "RANGED",
];

/** The account model's equipment map is keyed by these numbers. */
export const INVENTORY_SLOTS: Readonly<Record<number, InventorySlot>> = {
  1: "HEAD",
  2: "NECK",
  3: "SHOULDERS",
  4: "SHIRT",
  5: "CHEST",
  6: "WAIST",
  7: "LEGS",
  8: "FEET",
  9: "WRISTS",
  10: "HANDS",
  11: "FINGER1",
  12: "FINGER2",
  13: "TRINKET1",
  14: "TRINKET2",
  15: "BACK",
  16: "MAINHAND",
  17: "OFFHAND",
  18: "RANGED",
  19: "TABARD",
};

export const SLOT_LABELS: Readonly<Record<InventorySlot, string>> = {
  HEAD: "Head",
  NECK: "Neck",
  SHOULDERS: "Shoulders",
  BACK: "Back",
  CHEST: "Chest",
  SHIRT: "Shirt",
  TABARD: "Tabard",
  WRISTS: "Wrists",
  HANDS: "Hands",
  WAIST: "Waist",
  LEGS: "Legs",
  FEET: "Feet",
  FINGER1: "Ring 1",
  FINGER2: "Ring 2",
  TRINKET1: "Trinket 1",
  TRINKET2: "Trinket 2",
  MAINHAND: "Main Hand",
  OFFHAND: "Off Hand",
  RANGED: "Ranged",
};

/** The slots whose armour subclass must suit the class's primary type. */
export const ARMOR_SLOTS: ReadonlySet<string> = new Set([
  "HEAD",
  "SHOULDERS",
  "CHEST",
  "WRISTS",
  "HANDS",
  "WAIST",
  "LEGS",
  "FEET",
]);

/** The slots whose items take an enchant. */
export const ENCHANTABLE_SLOTS: readonly GearSlot[] = [
  "HEAD",
  "SHOULDERS",
  "BACK",
  "CHEST",
  "WRISTS",
  "HANDS",
  "LEGS",
  "FEET",
  "MAINHAND",
  "OFFHAND",
  "RANGED",
  "FINGER1",
  "FINGER2",
];

export function isGearSlot(value: unknown): value is GearSlot {
  return typeof value === "string" && (GEAR_SLOTS as readonly string[]).includes(value);
}

export function slotLabel(slot: string): string {
  return SLOT_LABELS[slot as InventorySlot] ?? slot;
}

/** The gear slot of an inventory slot number, or undefined for shirt, tabard and unknown numbers. */
export function gearSlotOfNumber(slotNumber: number | string): GearSlot | undefined {
  const slot = INVENTORY_SLOTS[Number(slotNumber)];
  return isGearSlot(slot) ? slot : undefined;
}

/** Whether an item whose record names `itemSlot` may be chosen for `slot`. */
export function fitsSlot(itemSlot: string, slot: string): boolean {
  if (itemSlot === slot) return true;
  if (slot === "FINGER1" || slot === "FINGER2") return itemSlot === "FINGER1";
  if (slot === "TRINKET1" || slot === "TRINKET2") return itemSlot === "TRINKET1";
  if (slot === "MAINHAND" || slot === "OFFHAND") return itemSlot === "MAINHAND";
  return false;
}

/** The other slot of a ring or trinket pair. */
export function partnerSlot(slot: GearSlot): GearSlot | undefined {
  switch (slot) {
    case "FINGER1":
      return "FINGER2";
    case "FINGER2":
      return "FINGER1";
    case "TRINKET1":
      return "TRINKET2";
    case "TRINKET2":
      return "TRINKET1";
    default:
      return undefined;
  }
}

/**
 * Where the item detail panel equips an item: its own slot, except that a ring
 * or trinket goes to the second slot when the first is taken.
 */
export function equipSlotFor(itemSlot: string, taken: Partial<Record<GearSlot, unknown>>): GearSlot | undefined {
  if (itemSlot === "FINGER1" || itemSlot === "FINGER2") return taken.FINGER1 ? "FINGER2" : "FINGER1";
  if (itemSlot === "TRINKET1" || itemSlot === "TRINKET2") return taken.TRINKET1 ? "TRINKET2" : "TRINKET1";
  return isGearSlot(itemSlot) ? itemSlot : undefined;
}
