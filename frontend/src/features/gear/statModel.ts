// The stat model: a character's sheet for a planned gear set, the in-game sheet
// in the same form, and the planned gear's difference laid over the in-game one.
import type { CombatStats } from "@/bridge";
import { classDefinition, titleCaseClass } from "./classes";
import { findEnchant } from "./enchants";
import { findGem } from "./gems";
import { racialModifiers } from "./races";
import { HEALTH_PER_STAMINA, MANA_PER_INTELLECT } from "./ratings";
import { SHEET_FIELDS, emptySheet, isSheetField } from "./statSheet";
import type { EnchantStats, EquippedItems, SheetField, StatSheet } from "./types";

/** Item stats that feed more than one sheet field, or a field of another name. */
const SPREAD: Readonly<Record<string, readonly SheetField[]>> = {
  critRating: ["meleeCrit", "spellCrit"],
  hitRating: ["meleeHit", "spellHit"],
  hasteRating: ["meleeHaste", "spellHaste"],
  defense: ["defenseRating"],
};

function addStats(sum: StatSheet, stats: EnchantStats | undefined): void {
  if (!stats) return;
  for (const [key, value] of Object.entries(stats)) {
    if (typeof value !== "number" || value === 0 || !Number.isFinite(value)) continue;
    const fields = SPREAD[key] ?? (isSheetField(key) ? [key] : []);
    for (const field of fields) sum[field] += value;
  }
}

/** The gear's own stats with its enchants and gems. */
export function gearSum(items: EquippedItems): StatSheet {
  const sum = emptySheet();
  for (const item of Object.values(items)) {
    if (!item) continue;
    addStats(sum, item.stats);
    addStats(sum, findEnchant(item.enchantId)?.stats);
    for (const gemId of item.gemIds ?? []) addStats(sum, findGem(gemId)?.stats);
  }
  return sum;
}

const PRIMARY = ["strength", "agility", "stamina", "intellect", "spirit"] as const;
const warnedClasses = new Set<string>();

export function calculateStats(className: string, items: EquippedItems, race: string | null | undefined): StatSheet {
  const definition = classDefinition(className);
  if (!definition) {
    const title = titleCaseClass(className);
    if (!warnedClasses.has(title)) {
      warnedClasses.add(title);
      console.warn(`[Gear] Unknown class "${className}": no stats calculated`);
    }
    return emptySheet();
  }
  const gear = gearSum(items);
  const racial = racialModifiers(race);
  const sheet: StatSheet = { ...gear };
  for (const stat of PRIMARY) sheet[stat] = definition.base[stat] + (racial[stat] ?? 0) + gear[stat];
  sheet.health = definition.base.health + sheet.stamina * HEALTH_PER_STAMINA;
  sheet.mana = definition.base.mana + sheet.intellect * MANA_PER_INTELLECT;
  sheet.attackPower =
    Math.floor(sheet.strength * definition.attackPowerPerStrength + sheet.agility * definition.attackPowerPerAgility) +
    gear.attackPower;
  sheet.healingPower = gear.spellPower + gear.healingPower;
  sheet.meleeCritPercent = 0;
  sheet.spellCritPercent = 0;
  return sheet;
}

const num = (value: unknown): number => (typeof value === "number" && Number.isFinite(value) ? value : 0);

/** The character sheet the addon recorded, in the stat model's form. */
export function fromInGameStats(stats: Partial<CombatStats>): StatSheet {
  const sheet = emptySheet();
  sheet.strength = num(stats.strength);
  sheet.agility = num(stats.agility);
  sheet.stamina = num(stats.stamina);
  sheet.intellect = num(stats.intellect);
  sheet.spirit = num(stats.spirit);
  sheet.health = num(stats.health);
  sheet.mana = num(stats.mana);
  sheet.armor = num(stats.armor);
  sheet.attackPower = num(stats.attackPower);
  sheet.mp5 = num(stats.mp5);
  sheet.spellPower = num(stats.bonusDamage);
  sheet.healingPower = num(stats.bonusHealing);
  sheet.meleeHit = num(stats.meleeHitRating);
  sheet.meleeCrit = num(stats.meleeCritRating);
  sheet.meleeHaste = num(stats.meleeHasteRating);
  sheet.expertise = num(stats.expertiseRating);
  sheet.spellHit = num(stats.spellHitRating);
  sheet.spellCrit = num(stats.spellCritRating);
  sheet.spellHaste = num(stats.spellHasteRating);
  sheet.dodge = num(stats.dodgeRating);
  sheet.parry = num(stats.parryRating);
  sheet.block = num(stats.blockRating);
  sheet.meleeCritPercent = num(stats.meleeCritPercent);
  sheet.spellCritPercent = num(stats.spellCritPercent);
  sheet.defenseRating = num(stats.defenseRating);
  sheet.resilience = num(stats.resilience);
  return sheet;
}

/**
 * The in-game sheet moved by what the plan changes: each field where the plan's
 * calculated sheet differs from the calculated sheet of the worn gear gets the
 * difference, never going below 0.
 */
export function applyBaseline(calculated: StatSheet, inGame: StatSheet, calculatedInGameGear: StatSheet): StatSheet {
  const sheet: StatSheet = { ...inGame };
  for (const field of SHEET_FIELDS) {
    const difference = calculated[field] - calculatedInGameGear[field];
    if (difference !== 0) sheet[field] = Math.max(0, inGame[field] + difference);
  }
  return sheet;
}
