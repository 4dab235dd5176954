// Class specialisations: label, role and the stats the EP score counts.
import type { ItemStatKey, RoleKey } from "./types";

export interface SpecDefinition {
  id: string;
  label: string;
  role: RoleKey;
  stats: readonly ItemStatKey[];
}

const WARRIOR_DPS: readonly ItemStatKey[] = ["strength", "agility", "attackPower", "critRating", "hitRating", "hasteRating", "armorPen", "expertise", "stamina"];
const WARRIOR_TANK: readonly ItemStatKey[] = ["stamina", "armor", "defense", "dodge", "parry", "block", "blockValue", "strength", "agility", "expertise", "hitRating"];
const PALADIN_TANK: readonly ItemStatKey[] = ["stamina", "armor", "defense", "dodge", "parry", "block", "blockValue", "strength", "spellPower", "expertise", "hitRating"];
const RETRIBUTION: readonly ItemStatKey[] = ["strength", "attackPower", "critRating", "hitRating", "hasteRating", "expertise", "agility", "spellPower", "stamina"];
const HUNTER: readonly ItemStatKey[] = ["agility", "attackPower", "critRating", "hitRating", "hasteRating", "armorPen", "intellect", "stamina"];
const ROGUE: readonly ItemStatKey[] = ["agility", "attackPower", "critRating", "hitRating", "hasteRating", "expertise", "armorPen", "strength", "stamina"];
const HEALER: readonly ItemStatKey[] = ["spellPower", "intellect", "spirit", "mp5", "critRating", "hasteRating", "stamina"];
const SHADOW: readonly ItemStatKey[] = ["spellPower", "intellect", "spirit", "critRating", "hitRating", "hasteRating", "stamina"];
const ELEMENTAL: readonly ItemStatKey[] = ["spellPower", "intellect", "critRating", "hitRating", "hasteRating", "mp5", "stamina"];
const ENHANCEMENT: readonly ItemStatKey[] = ["agility", "strength", "attackPower", "critRating", "hitRating", "hasteRating", "expertise", "intellect", "stamina"];
const CASTER_SPIRIT: readonly ItemStatKey[] = ["spellPower", "intellect", "critRating", "hitRating", "hasteRating", "spirit", "stamina"];
const CASTER: readonly ItemStatKey[] = ["spellPower", "intellect", "critRating", "hitRating", "hasteRating", "stamina"];
const BALANCE: readonly ItemStatKey[] = ["spellPower", "intellect", "spirit", "critRating", "hitRating", "hasteRating", "mp5", "stamina"];
const FERAL: readonly ItemStatKey[] = ["agility", "strength", "attackPower", "critRating", "hitRating", "hasteRating", "expertise", "armorPen", "stamina", "armor"];

export const SPECS: readonly SpecDefinition[] = [
  { id: "warrior-arms", label: "Arms", role: "melee_dps", stats: WARRIOR_DPS },
  { id: "warrior-fury", label: "Fury", role: "melee_dps", stats: WARRIOR_DPS },
  { id: "warrior-protection", label: "Protection", role: "tank", stats: WARRIOR_TANK },
  { id: "paladin-holy", label: "Holy", role: "healer", stats: HEALER },
  { id: "paladin-protection", label: "Protection", role: "tank", stats: PALADIN_TANK },
  { id: "paladin-retribution", label: "Retribution", role: "melee_dps", stats: RETRIBUTION },
  { id: "hunter-beastmastery", label: "Beast Mastery", role: "ranged_physical", stats: HUNTER },
  { id: "hunter-marksmanship", label: "Marksmanship", role: "ranged_physical", stats: HUNTER },
  { id: "hunter-survival", label: "Survival", role: "ranged_physical", stats: HUNTER },
  { id: "rogue-assassination", label: "Assassination", role: "melee_dps", stats: ROGUE },
  { id: "rogue-combat", label: "Combat", role: "melee_dps", stats: ROGUE },
  { id: "rogue-subtlety", label: "Subtlety", role: "melee_dps", stats: ROGUE },
  { id: "priest-discipline", label: "Discipline", role: "healer", stats: HEALER },
  { id: "priest-holy", label: "Holy", role: "healer", stats: HEALER },
  { id: "priest-shadow", label: "Shadow", role: "ranged_dps", stats: SHADOW },
  { id: "shaman-elemental", label: "Elemental", role: "ranged_dps", stats: ELEMENTAL },
  { id: "shaman-enhancement", label: "Enhancement", role: "melee_dps", stats: ENHANCEMENT },
  { id: "shaman-restoration", label: "Restoration", role: "healer", stats: HEALER },
  { id: "mage-arcane", label: "Arcane", role: "ranged_dps", stats: CASTER_SPIRIT },
  { id: "mage-fire", label: "Fire", role: "ranged_dps", stats: CASTER },
  { id: "mage-frost", label: "Frost", role: "ranged_dps", stats: CASTER },
  { id: "warlock-affliction", label: "Affliction", role: "ranged_dps", stats: CASTER_SPIRIT },
  { id: "warlock-demonology", label: "Demonology", role: "ranged_dps", stats: CASTER_SPIRIT },
  { id: "warlock-destruction", label: "Destruction", role: "ranged_dps", stats: CASTER },
  { id: "druid-balance", label: "Balance", role: "ranged_dps", stats: BALANCE },
  { id: "druid-feral", label: "Feral", role: "melee_dps", stats: FERAL },
  { id: "druid-restoration", label: "Restoration", role: "healer", stats: HEALER },
];

export const ROLE_LABELS: Readonly<Record<RoleKey, string>> = {
  tank: "Tank",
  melee_dps: "Melee DPS",
  ranged_dps: "Ranged DPS",
  ranged_physical: "Ranged Physical",
  healer: "Healer",
};

const byId = new Map(SPECS.map((spec) => [spec.id, spec]));

export function specDefinition(specId: string | null | undefined): SpecDefinition | undefined {
  return specId ? byId.get(specId) : undefined;
}

export function specLabel(specId: string): string {
  return byId.get(specId)?.label ?? specId;
}

export function specRole(specId: string | null | undefined): RoleKey | undefined {
  return specDefinition(specId)?.role;
}

/** The specialisations of a class (any letter case), in table order. */
export function specsOfClass(className: string | null | undefined): SpecDefinition[] {
  if (!className) return [];
  const prefix = `${className.toLowerCase().replace(/\s+/g, "")}-`;
  return SPECS.filter((spec) => spec.id.startsWith(prefix));
}

const TREE_SPECS: Readonly<Record<string, Readonly<Record<string, string>>>> = {
  Warrior: { Arms: "warrior-arms", Fury: "warrior-fury", Protection: "warrior-protection" },
  Paladin: { Holy: "paladin-holy", Protection: "paladin-protection", Retribution: "paladin-retribution" },
  Hunter: { "Beast Mastery": "hunter-beastmastery", Marksmanship: "hunter-marksmanship", Survival: "hunter-survival" },
  Rogue: { Assassination: "rogue-assassination", Combat: "rogue-combat", Subtlety: "rogue-subtlety" },
  Priest: { Discipline: "priest-discipline", Holy: "priest-holy", Shadow: "priest-shadow" },
  Shaman: { Elemental: "shaman-elemental", Enhancement: "shaman-enhancement", Restoration: "shaman-restoration" },
  Mage: { Arcane: "mage-arcane", Fire: "mage-fire", Frost: "mage-frost" },
  Warlock: { Affliction: "warlock-affliction", Demonology: "warlock-demonology", Destruction: "warlock-destruction" },
  Druid: { Balance: "druid-balance", "Feral Combat": "druid-feral", Feral: "druid-feral", Restoration: "druid-restoration" },
};

/** The specialisation of a talent tree name within a class (Title-case class name). */
export function specOfTree(className: string, treeName: string | null | undefined): string | undefined {
  if (!treeName) return undefined;
  return TREE_SPECS[className]?.[treeName];
}
