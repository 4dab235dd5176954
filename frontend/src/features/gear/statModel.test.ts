import { describe, expect, it, vi } from "vitest";
import type { CombatStats } from "@/bridge";
import { linePercent, ratingToPercent } from "./ratings";
import { applyBaseline, calculateStats, fromInGameStats } from "./statModel";
import { emptySheet } from "./statSheet";
import type { PlannerItem, StatSheet } from "./types";

const item = (stats: PlannerItem["stats"], extra: Partial<PlannerItem> = {}): PlannerItem => ({
  id: 1,
  name: "x",
  icon: "",
  quality: 4,
  itemLevel: 100,
  slot: "HEAD",
  stats,
  ...extra,
});

describe("calculateStats", () => {
  it("a naked warrior with 35 intellect has 525 mana", () => {
    const sheet = calculateStats("WARRIOR", {}, "Undead");
    expect(sheet).toMatchObject({ intellect: 35, mana: 525, health: 4050 + 150 * 10, strength: 160, attackPower: 320, armor: 0 });
  });

  it.each([
    ["Human", "spirit", 55 + 3],
    ["Night Elf", "agility", 95 + 3],
    ["Night Elf", "intellect", 35 - 3],
    ["Dwarf", "stamina", 150 + 3],
    ["Gnome", "strength", 160 - 3],
    ["Orc", "agility", 95 - 3],
    ["Tauren", "stamina", 153],
    ["BloodElf", "strength", 160],
    ["Pandaren", "strength", 160],
    [null, "spirit", 55],
  ])("a %s warrior's %s is %d", (race, stat, value) => {
    expect(calculateStats("Warrior", {}, race)[stat as keyof StatSheet]).toBe(value);
  });

  it("adds gear, enchants and gems, spreads ratings and adds healing to spell power", () => {
    const sheet = calculateStats(
      "Druid",
      {
        HEAD: item({ critRating: 10, hitRating: 8, hasteRating: 6, defense: 4, spellPower: 20, healingPower: 40, agility: 10, armor: 300 }, { enchantId: 29192, gemIds: [32409, null, 24028] }),
        CHEST: item({ strength: 10, attackPower: 100 }, { enchantId: 28886 }),
      },
      "Tauren",
    );
    // Glyph of Ferocity: AP 34, hit 16; Relentless Earthstorm Diamond: crit 12; Delicate Living Ruby: agility 8; Inscription of Discipline: SP 18, spell crit 10.
    expect(sheet.meleeCrit).toBe(10 + 12);
    expect(sheet.spellCrit).toBe(10 + 12 + 10);
    expect(sheet.meleeHit).toBe(8 + 16);
    expect(sheet.spellHit).toBe(8 + 16);
    expect(sheet.meleeHaste).toBe(6);
    expect(sheet.spellHaste).toBe(6);
    expect(sheet.defenseRating).toBe(4);
    expect(sheet.spellPower).toBe(38);
    expect(sheet.healingPower).toBe(38 + 40);
    expect(sheet.armor).toBe(300);
    expect(sheet.agility).toBe(75 - 3 + 10 + 8);
    expect(sheet.strength).toBe(78 + 10);
    // Druids: 2 AP per strength and 1 per agility, then gear attack power.
    expect(sheet.attackPower).toBe(Math.floor(88 * 2 + 90 * 1) + 100 + 34);
    expect(sheet.meleeCritPercent).toBe(0);
  });

  it("an unknown class gives an all-zero sheet and warns", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    expect(calculateStats("Necromancer", { HEAD: item({ strength: 5 }) }, "Human")).toEqual(emptySheet());
    expect(warn).toHaveBeenCalled();
    warn.mockRestore();
  });
});

describe("fromInGameStats", () => {
  it("maps the addon's sheet", () => {
    const stats: Partial<CombatStats> = {
      strength: 100,
      bonusDamage: 500,
      bonusHealing: 900,
      meleeHitRating: 12,
      meleeCritRating: 30,
      meleeCritPercent: 24.5,
      spellCritPercent: 12.1,
      spellHasteRating: 20,
      expertiseRating: 7,
      dodgeRating: 40,
      defenseRating: 150,
      resilience: 10,
      mp5: 30,
      health: 9000,
    };
    expect(fromInGameStats(stats)).toMatchObject({
      strength: 100,
      agility: 0,
      spellPower: 500,
      healingPower: 900,
      meleeHit: 12,
      meleeCrit: 30,
      meleeCritPercent: 24.5,
      spellCritPercent: 12.1,
      spellHaste: 20,
      expertise: 7,
      dodge: 40,
      defenseRating: 150,
      resilience: 10,
      mp5: 30,
      health: 9000,
      armorPen: 0,
      blockValue: 0,
    });
  });
});

describe("applyBaseline", () => {
  it("moves the in-game sheet by the plan's difference and floors at 0", () => {
    const sheet = (values: Partial<StatSheet>): StatSheet => ({ ...emptySheet(), ...values });
    const worn = sheet({ meleeHit: 20, strength: 100, stamina: 50 });
    const inGame = sheet({ meleeHit: 10, strength: 130, stamina: 60, meleeCritPercent: 20 });
    const plan = sheet({ meleeHit: 0, strength: 110, stamina: 50 });
    expect(applyBaseline(plan, inGame, worn)).toMatchObject({ meleeHit: 0, strength: 140, stamina: 60, meleeCritPercent: 20 });
  });
});

describe("percentages", () => {
  it.each([
    [142, 15.77, 9],
    [22.08, 22.08, 1],
    [100, 12.62, 7.92],
    [0, 18.92, 0],
    [5, 0, 0],
  ])("%d rating at %d per %% is %d %%", (rating, per, percent) => expect(ratingToPercent(rating, per)).toBe(percent));

  it("with a baseline the crit lines use the game's percentage when known", () => {
    const sheet = { ...emptySheet(), meleeCrit: 44.16, meleeCritPercent: 25.3, spellCrit: 22.08, meleeHit: 31.54 };
    expect(linePercent(sheet, "meleeCrit", true)).toBe(25.3);
    expect(linePercent(sheet, "meleeCrit", false)).toBe(2);
    expect(linePercent(sheet, "spellCrit", true)).toBe(1);
    expect(linePercent(sheet, "meleeHit", true)).toBe(2);
  });
});
