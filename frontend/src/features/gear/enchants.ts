// Enchants the planner offers, with the stats the stat model adds for them.
// Entries whose stats are all 0 stand for effects the model cannot express.
import { phaseNumber } from "./phases";
import { ENCHANTABLE_SLOTS } from "./slots";
import type { EnchantStats } from "./types";

export interface Enchant {
  id: number;
  name: string;
  slots: readonly string[];
  stats: EnchantStats;
  source: string;
  phase: number;
  recommendForSpecs?: readonly string[];
  /** Only these specialisations may use it. */
  allowedSpecs?: readonly string[];
  twoHandOnly?: boolean;
}

/** The caster and healer specialisations that want Enchant Cloak - Subtlety. */
const SUBTLETY_SPECS: readonly string[] = [
  "priest-discipline",
  "priest-holy",
  "priest-shadow",
  "paladin-holy",
  "shaman-restoration",
  "shaman-elemental",
  "druid-restoration",
  "druid-balance",
  "mage-arcane",
  "mage-fire",
  "mage-frost",
  "warlock-affliction",
  "warlock-demonology",
  "warlock-destruction",
];

export const ENCHANTS: readonly Enchant[] = [
  { id: 29191, name: "Glyph of Power", slots: ["HEAD"], stats: { spellPower: 22, hitRating: 14 }, source: "Sha'tar - Revered", phase: 1 },
  { id: 29192, name: "Glyph of Ferocity", slots: ["HEAD"], stats: { attackPower: 34, hitRating: 16 }, source: "Cenarion Expedition - Revered", phase: 1 },
  { id: 29186, name: "Glyph of the Defender", slots: ["HEAD"], stats: { defense: 16, dodge: 17 }, source: "Keepers of Time - Revered", phase: 1 },
  { id: 29189, name: "Glyph of Renewal", slots: ["HEAD"], stats: { healingPower: 35, mp5: 7 }, source: "Honor Hold/Thrallmar - Revered", phase: 1 },
  { id: 30846, name: "Glyph of the Outcast", slots: ["HEAD"], stats: { strength: 17, agility: 16 }, source: "Lower City - Revered", phase: 1 },
  { id: 28886, name: "Greater Inscription of Discipline", slots: ["SHOULDERS"], stats: { spellPower: 18, spellCrit: 10 }, source: "Aldor - Exalted", phase: 1 },
  { id: 28909, name: "Greater Inscription of Vengeance", slots: ["SHOULDERS"], stats: { attackPower: 30, meleeCrit: 10 }, source: "Aldor - Exalted", phase: 1 },
  { id: 28889, name: "Greater Inscription of Warding", slots: ["SHOULDERS"], stats: { dodge: 15, defense: 10 }, source: "Aldor - Exalted", phase: 1 },
  { id: 28881, name: "Greater Inscription of Faith", slots: ["SHOULDERS"], stats: { healingPower: 33, mp5: 4 }, source: "Aldor - Exalted", phase: 1 },
  { id: 35417, name: "Greater Inscription of the Orb", slots: ["SHOULDERS"], stats: { spellPower: 12, spellCrit: 15 }, source: "Scryers - Exalted", phase: 1 },
  { id: 35406, name: "Greater Inscription of the Blade", slots: ["SHOULDERS"], stats: { attackPower: 20, meleeCrit: 15 }, source: "Scryers - Exalted", phase: 1 },
  { id: 35402, name: "Greater Inscription of the Knight", slots: ["SHOULDERS"], stats: { defense: 15, dodge: 10 }, source: "Scryers - Exalted", phase: 1 },
  { id: 35404, name: "Greater Inscription of the Oracle", slots: ["SHOULDERS"], stats: { healingPower: 22, mp5: 6 }, source: "Scryers - Exalted", phase: 1 },
  { id: 34004, name: "Enchant Cloak - Greater Agility", slots: ["BACK"], stats: { agility: 12 }, source: "Enchanting", phase: 1 },
  { id: 25084, name: "Enchant Cloak - Subtlety", slots: ["BACK"], stats: { agility: 0 }, source: "Enchanting (threat reduction)", phase: 1, recommendForSpecs: SUBTLETY_SPECS },
  { id: 47051, name: "Enchant Cloak - Steelweave", slots: ["BACK"], stats: { defense: 12 }, source: "Enchanting", phase: 3 },
  { id: 27962, name: "Enchant Cloak - Major Resistance", slots: ["BACK"], stats: { stamina: 0 }, source: "Enchanting (all resist +7)", phase: 1 },
  { id: 34003, name: "Enchant Cloak - Spell Penetration", slots: ["BACK"], stats: { spellPower: 0 }, source: "Enchanting (spell pen +20)", phase: 1 },
  { id: 27960, name: "Enchant Chest - Exceptional Stats", slots: ["CHEST"], stats: { strength: 6, agility: 6, stamina: 6, intellect: 6, spirit: 6 }, source: "Enchanting", phase: 1 },
  { id: 33990, name: "Enchant Chest - Major Spirit", slots: ["CHEST"], stats: { spirit: 15 }, source: "Enchanting", phase: 1 },
  { id: 46594, name: "Enchant Chest - Defense", slots: ["CHEST"], stats: { defense: 15 }, source: "Enchanting", phase: 3 },
  { id: 33992, name: "Enchant Chest - Major Resilience", slots: ["CHEST"], stats: { resilience: 15 }, source: "Enchanting", phase: 1 },
  { id: 27899, name: "Enchant Bracer - Brawn", slots: ["WRISTS"], stats: { strength: 12 }, source: "Enchanting", phase: 1 },
  { id: 34001, name: "Enchant Bracer - Major Intellect", slots: ["WRISTS"], stats: { intellect: 12 }, source: "Enchanting", phase: 1 },
  { id: 27906, name: "Enchant Bracer - Greater Stats", slots: ["WRISTS"], stats: { strength: 4, agility: 4, stamina: 4, intellect: 4, spirit: 4 }, source: "Enchanting", phase: 1 },
  { id: 27917, name: "Enchant Bracer - Spellpower", slots: ["WRISTS"], stats: { spellPower: 15 }, source: "Enchanting", phase: 1 },
  { id: 34002, name: "Enchant Bracer - Assault", slots: ["WRISTS"], stats: { attackPower: 24 }, source: "Enchanting", phase: 1 },
  { id: 27914, name: "Enchant Bracer - Fortitude", slots: ["WRISTS"], stats: { stamina: 12 }, source: "Enchanting", phase: 1 },
  { id: 27905, name: "Enchant Bracer - Stats", slots: ["WRISTS"], stats: { strength: 4, agility: 4, stamina: 4, intellect: 4, spirit: 4 }, source: "Enchanting", phase: 1 },
  { id: 33995, name: "Enchant Gloves - Major Strength", slots: ["HANDS"], stats: { strength: 15 }, source: "Enchanting", phase: 1 },
  { id: 33996, name: "Enchant Gloves - Assault", slots: ["HANDS"], stats: { attackPower: 26 }, source: "Enchanting", phase: 1 },
  { id: 33997, name: "Enchant Gloves - Major Spellpower", slots: ["HANDS"], stats: { spellPower: 20 }, source: "Enchanting", phase: 1 },
  { id: 33999, name: "Enchant Gloves - Major Healing", slots: ["HANDS"], stats: { healingPower: 35 }, source: "Enchanting", phase: 1 },
  { id: 25080, name: "Enchant Gloves - Superior Agility", slots: ["HANDS"], stats: { agility: 15 }, source: "Enchanting", phase: 1 },
  { id: 33994, name: "Enchant Gloves - Spell Strike", slots: ["HANDS"], stats: { hitRating: 15 }, source: "Enchanting", phase: 1 },
  { id: 31370, name: "Nethercobra Leg Armor", slots: ["LEGS"], stats: { attackPower: 50, critRating: 12 }, source: "Leatherworking", phase: 1 },
  { id: 31371, name: "Cobrahide Leg Armor", slots: ["LEGS"], stats: { attackPower: 40, critRating: 10 }, source: "Leatherworking", phase: 1 },
  { id: 31372, name: "Nethercleft Leg Armor", slots: ["LEGS"], stats: { stamina: 40, agility: 12 }, source: "Leatherworking", phase: 1 },
  { id: 31373, name: "Clefthide Leg Armor", slots: ["LEGS"], stats: { stamina: 30, agility: 10 }, source: "Leatherworking", phase: 1 },
  { id: 24274, name: "Runic Spellthread", slots: ["LEGS"], stats: { spellPower: 35, stamina: 20 }, source: "Tailoring", phase: 1 },
  { id: 24273, name: "Mystic Spellthread", slots: ["LEGS"], stats: { spellPower: 25, stamina: 15 }, source: "Tailoring", phase: 1 },
  { id: 31430, name: "Golden Spellthread", slots: ["LEGS"], stats: { healingPower: 66, stamina: 20 }, source: "Tailoring", phase: 1 },
  { id: 31431, name: "Silver Spellthread", slots: ["LEGS"], stats: { healingPower: 46, stamina: 15 }, source: "Tailoring", phase: 1 },
  { id: 27951, name: "Enchant Boots - Dexterity", slots: ["FEET"], stats: { agility: 12 }, source: "Enchanting", phase: 1 },
  { id: 27954, name: "Enchant Boots - Surefooted", slots: ["FEET"], stats: { hitRating: 10, critRating: 10 }, source: "Enchanting", phase: 1 },
  { id: 34007, name: "Enchant Boots - Cat's Swiftness", slots: ["FEET"], stats: { agility: 6 }, source: "Enchanting (+ move speed)", phase: 1 },
  { id: 34008, name: "Enchant Boots - Boar's Speed", slots: ["FEET"], stats: { stamina: 9 }, source: "Enchanting (+ move speed)", phase: 1 },
  { id: 27950, name: "Enchant Boots - Fortitude", slots: ["FEET"], stats: { stamina: 12 }, source: "Enchanting", phase: 1 },
  { id: 27984, name: "Mongoose", slots: ["MAINHAND", "OFFHAND"], stats: { agility: 40 }, source: "Enchanting (proc: +120 Agi/Haste)", phase: 1 },
  { id: 22559, name: "Executioner", slots: ["MAINHAND", "OFFHAND"], stats: { armorPen: 40 }, source: "Enchanting (proc: +120 ArP)", phase: 3 },
  { id: 27968, name: "Enchant Weapon - Major Intellect", slots: ["MAINHAND", "OFFHAND"], stats: { intellect: 30 }, source: "Enchanting", phase: 1 },
  { id: 27975, name: "Enchant Weapon - Major Spellpower", slots: ["MAINHAND", "OFFHAND"], stats: { spellPower: 40 }, source: "Enchanting", phase: 1 },
  { id: 27977, name: "Enchant 2H Weapon - Major Agility", slots: ["MAINHAND"], stats: { agility: 35 }, source: "Enchanting (2H only)", phase: 1, twoHandOnly: true },
  { id: 33307, name: "Enchant Weapon - Soulfrost", slots: ["MAINHAND", "OFFHAND"], stats: { spellPower: 54 }, source: "Enchanting (frost/shadow +54)", phase: 1, allowedSpecs: ["warlock-affliction", "warlock-demonology", "warlock-destruction", "mage-frost", "priest-shadow"] },
  { id: 33308, name: "Enchant Weapon - Sunfire", slots: ["MAINHAND", "OFFHAND"], stats: { spellPower: 50 }, source: "Enchanting (fire/arcane +50)", phase: 1, allowedSpecs: ["mage-fire", "mage-arcane"] },
  { id: 42620, name: "Greater Planar Fortitude", slots: ["MAINHAND", "OFFHAND"], stats: { stamina: 12 }, source: "Enchanting (+12 Sta to shield)", phase: 1 },
  { id: 27946, name: "Enchant Shield - Intellect", slots: ["OFFHAND"], stats: { intellect: 12 }, source: "Enchanting (shield)", phase: 1 },
  { id: 44383, name: "Enchant Shield - Resilience", slots: ["OFFHAND"], stats: { resilience: 12 }, source: "Enchanting (shield)", phase: 1 },
  { id: 34009, name: "Enchant Shield - Major Stamina", slots: ["OFFHAND"], stats: { stamina: 18 }, source: "Enchanting (shield)", phase: 1 },
  { id: 27945, name: "Enchant Shield - Shield Block", slots: ["OFFHAND"], stats: { blockValue: 15 }, source: "Enchanting (shield)", phase: 1 },
  { id: 30260, name: "Stabilized Eternium Scope", slots: ["RANGED"], stats: { critRating: 28 }, source: "Engineering", phase: 1 },
  { id: 23766, name: "Khorium Scope", slots: ["RANGED"], stats: { critRating: 12 }, source: "Engineering", phase: 1 },
  { id: 27927, name: "Enchant Ring - Stats", slots: ["FINGER1", "FINGER2"], stats: { strength: 4, agility: 4, stamina: 4, intellect: 4, spirit: 4 }, source: "Enchanting (enchanter only)", phase: 1 },
  { id: 27924, name: "Enchant Ring - Spellpower", slots: ["FINGER1", "FINGER2"], stats: { spellPower: 12 }, source: "Enchanting (enchanter only)", phase: 1 },
  { id: 27926, name: "Enchant Ring - Healing Power", slots: ["FINGER1", "FINGER2"], stats: { healingPower: 20 }, source: "Enchanting (enchanter only)", phase: 1 },
  { id: 27920, name: "Enchant Ring - Striking", slots: ["FINGER1", "FINGER2"], stats: { attackPower: 2 }, source: "Enchanting (enchanter only)", phase: 1 },];

const byId = new Map(ENCHANTS.map((enchant) => [enchant.id, enchant]));

export function findEnchant(id: number | null | undefined): Enchant | undefined {
  return id ? byId.get(id) : undefined;
}

/** The enchants offered for a slot up to a phase, in table order. */
export function enchantsForSlot(slot: string, phaseKey: string): Enchant[] {
  const phase = phaseNumber(phaseKey);
  return ENCHANTS.filter((enchant) => enchant.slots.includes(slot) && enchant.phase <= phase);
}

const ENCHANTABLE_SLOT_SET: ReadonlySet<string> = new Set(ENCHANTABLE_SLOTS);
const SCOPED_WEAPONS = new Set(["Bow", "Gun", "Crossbow"]);

/**
 * Whether an item in a slot can be enchanted at all: the enchantable slots,
 * except held-in-off-hand items and ranged items other than bows, guns and
 * crossbows (relics, wands and thrown weapons take no scope). Without a record
 * the slot alone decides.
 */
export function canTakeEnchant(slot: string, record?: { subclass: string } | null): boolean {
  if (!ENCHANTABLE_SLOT_SET.has(slot)) return false;
  if (!record) return true;
  if (slot === "OFFHAND") return record.subclass !== "Miscellaneous";
  if (slot === "RANGED") return SCOPED_WEAPONS.has(record.subclass);
  return true;
}
