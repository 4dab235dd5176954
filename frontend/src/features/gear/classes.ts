// The nine classes: default specialisation, armour types, level-70 base stats
// and how strength and agility turn into attack power.
import type { ArmorType, ClassName } from "./types";

export interface BaseStats {
  health: number;
  mana: number;
  strength: number;
  agility: number;
  stamina: number;
  intellect: number;
  spirit: number;
}

export interface ClassDefinition {
  name: ClassName;
  defaultSpec: string;
  /** Best first; the first is the primary armour type. */
  armorTypes: readonly ArmorType[];
  base: BaseStats;
  attackPowerPerStrength: number;
  attackPowerPerAgility: number;
}

const base = (health: number, mana: number, strength: number, agility: number, stamina: number, intellect: number, spirit: number): BaseStats => ({
  health,
  mana,
  strength,
  agility,
  stamina,
  intellect,
  spirit,
});

export const CLASSES: readonly ClassDefinition[] = [
  { name: "Warrior", defaultSpec: "warrior-fury", armorTypes: ["plate", "mail", "leather", "cloth"], base: base(4050, 0, 160, 95, 150, 35, 55), attackPowerPerStrength: 2, attackPowerPerAgility: 0 },
  { name: "Paladin", defaultSpec: "paladin-retribution", armorTypes: ["plate", "mail", "leather", "cloth"], base: base(3800, 2958, 130, 77, 135, 85, 90), attackPowerPerStrength: 2, attackPowerPerAgility: 0 },
  { name: "Hunter", defaultSpec: "hunter-beastmastery", armorTypes: ["mail", "leather", "cloth"], base: base(3440, 3383, 70, 158, 110, 82, 88), attackPowerPerStrength: 1, attackPowerPerAgility: 1 },
  { name: "Rogue", defaultSpec: "rogue-combat", armorTypes: ["leather", "cloth"], base: base(3450, 0, 90, 165, 95, 35, 60), attackPowerPerStrength: 1, attackPowerPerAgility: 1 },
  { name: "Priest", defaultSpec: "priest-shadow", armorTypes: ["cloth"], base: base(3400, 3600, 42, 50, 65, 155, 163), attackPowerPerStrength: 1, attackPowerPerAgility: 0 },
  { name: "Shaman", defaultSpec: "shaman-enhancement", armorTypes: ["mail", "leather", "cloth"], base: base(3510, 3115, 108, 65, 120, 110, 125), attackPowerPerStrength: 2, attackPowerPerAgility: 0 },
  { name: "Mage", defaultSpec: "mage-fire", armorTypes: ["cloth"], base: base(3410, 3720, 35, 45, 58, 163, 158), attackPowerPerStrength: 1, attackPowerPerAgility: 0 },
  { name: "Warlock", defaultSpec: "warlock-destruction", armorTypes: ["cloth"], base: base(3600, 3500, 48, 52, 85, 148, 150), attackPowerPerStrength: 1, attackPowerPerAgility: 0 },
  { name: "Druid", defaultSpec: "druid-feral", armorTypes: ["leather", "cloth"], base: base(3650, 3320, 78, 75, 95, 130, 143), attackPowerPerStrength: 2, attackPowerPerAgility: 1 },
];

/** "WARRIOR", "warrior" or "Warrior" → "Warrior". */
export function titleCaseClass(className: string | null | undefined): string {
  if (!className) return "";
  const trimmed = className.trim();
  return trimmed.charAt(0).toUpperCase() + trimmed.slice(1).toLowerCase();
}

export function classDefinition(className: string | null | undefined): ClassDefinition | undefined {
  const title = titleCaseClass(className);
  return CLASSES.find((c) => c.name === title);
}

const ARMOR_SUBCLASSES: Readonly<Record<string, ArmorType>> = { Cloth: "cloth", Leather: "leather", Mail: "mail", Plate: "plate" };

/** The armour type of an item subclass, or undefined for anything that is not body armour. */
export function armorTypeOf(subclass: string): ArmorType | undefined {
  return ARMOR_SUBCLASSES[subclass];
}
