// Facts about items that items.json does not carry: binding and which hand a
// weapon goes in.
import { BIND_ON_EQUIP_IDS, ONE_HAND_IDS, TWO_HAND_IDS } from "./data/itemTraits.generated";
import type { ItemRecord } from "./types";

const bindOnEquip = new Set(BIND_ON_EQUIP_IDS);
const twoHand = new Set(TWO_HAND_IDS);
const oneHand = new Set(ONE_HAND_IDS);

export function bindsOnEquip(itemId: number): boolean {
  return bindOnEquip.has(itemId);
}

/** Staves and polearms are always two-handed; other weapons when the item list says so. */
export function isTwoHanded(item: Pick<ItemRecord, "id" | "subclass">): boolean {
  return item.subclass === "Staff" || item.subclass === "Polearm" || twoHand.has(item.id);
}

/** A weapon that may go in either hand. */
export function isOneHanded(item: Pick<ItemRecord, "id">): boolean {
  return oneHand.has(item.id);
}
