// What a class may wear: armour types per slot and the weapons it can use.
import { armorTypeOf, classDefinition, titleCaseClass } from "./classes";
import { isOneHanded, isTwoHanded } from "./itemTraits";
import { ARMOR_SLOTS } from "./slots";
import type { ItemRecord } from "./types";

/**
 * The armour rule of the item lists: body armour in the eight armour slots must
 * be the class's primary type when `primaryOnly` is set, any of its types
 * otherwise; items that are not body armour pass. An unknown class allows all.
 */
export function suitsClassArmor(item: Pick<ItemRecord, "subclass">, slot: string, className: string, primaryOnly: boolean): boolean {
  const armorType = armorTypeOf(item.subclass);
  if (!armorType) return true;
  const definition = classDefinition(className);
  if (!definition) return true;
  if (primaryOnly && ARMOR_SLOTS.has(slot)) return definition.armorTypes[0] === armorType;
  return definition.armorTypes.includes(armorType);
}

type Hands = "one" | "two";

/** Weapon kinds each class has learned by level 70, and with how many hands. */
const WEAPON_SKILLS: Readonly<Record<string, Readonly<Record<string, readonly Hands[]>>>> = {
  Warrior: { Axe: ["one", "two"], Mace: ["one", "two"], Sword: ["one", "two"], Dagger: ["one"], "Fist Weapon": ["one"], Polearm: ["two"], Staff: ["two"], Bow: [], Gun: [], Crossbow: [], Thrown: [], Shield: [] },
  Paladin: { Axe: ["one", "two"], Mace: ["one", "two"], Sword: ["one", "two"], Polearm: ["two"], Shield: [], Libram: [] },
  Hunter: { Axe: ["one", "two"], Sword: ["one", "two"], Dagger: ["one"], "Fist Weapon": ["one"], Polearm: ["two"], Staff: ["two"], Bow: [], Gun: [], Crossbow: [], Thrown: [] },
  Rogue: { Dagger: ["one"], Sword: ["one"], Mace: ["one"], "Fist Weapon": ["one"], Bow: [], Gun: [], Crossbow: [], Thrown: [] },
  Priest: { Mace: ["one"], Dagger: ["one"], Staff: ["two"], Wand: [] },
  Shaman: { Axe: ["one", "two"], Mace: ["one", "two"], Dagger: ["one"], "Fist Weapon": ["one"], Staff: ["two"], Shield: [], Totem: [] },
  Mage: { Dagger: ["one"], Sword: ["one"], Staff: ["two"], Wand: [] },
  Warlock: { Dagger: ["one"], Sword: ["one"], Staff: ["two"], Wand: [] },
  Druid: { Dagger: ["one"], Mace: ["one", "two"], "Fist Weapon": ["one"], Staff: ["two"], Idol: [] },
};

/** Every class can hold an off-hand item or a fishing pole. */
const ANY_CLASS_SUBCLASSES = new Set(["Miscellaneous", "Fishing Pole"]);

/** Whether the class has the skill for the item: armour type, weapon kind and hands. */
export function classCanUse(item: Pick<ItemRecord, "id" | "subclass">, className: string): boolean {
  const definition = classDefinition(className);
  if (!definition) return false;
  const armorType = armorTypeOf(item.subclass);
  if (armorType) return definition.armorTypes.includes(armorType);
  if (ANY_CLASS_SUBCLASSES.has(item.subclass)) return true;
  const hands = WEAPON_SKILLS[definition.name]?.[item.subclass];
  if (!hands) return false;
  if (hands.length === 0) return true;
  return hands.includes(isTwoHanded(item) ? "two" : "one");
}

/** Classes (and the one specialisation) that fight with a weapon in each hand. */
export function canDualWield(className: string, specId: string | null | undefined): boolean {
  const title = titleCaseClass(className);
  if (title === "Warrior" || title === "Rogue" || title === "Hunter") return true;
  return title === "Shaman" && specId === "shaman-enhancement";
}

/** Whether an item may go in the off hand of this class: shields, held items, off-hand weapons, and one-handers for dual wielders. */
export function fitsOffHand(item: Pick<ItemRecord, "id" | "slot" | "subclass">, className: string, specId: string | null | undefined): boolean {
  if (item.slot === "OFFHAND") {
    if (item.subclass === "Shield" || item.subclass === "Miscellaneous") return true;
    return canDualWield(className, specId);
  }
  return item.slot === "MAINHAND" && isOneHanded(item) && canDualWield(className, specId);
}
