import { describe, expect, it } from "vitest";
import type { CombatStats } from "@/bridge";
import { characterGear, plannerCharacters, specForCharacter, toPlannerItem } from "@/features/gear";
import { account, character, itemLink, shippedData } from "@/features/gear/testData";
import { gamePlan, type GamePlanInput } from "./gamePlan";

const { db, bis, thresholds } = shippedData();

describe("choosing a character", () => {
  const chars = account({
    a: character({ name: "Zed", class: "WARRIOR", level: 70 }),
    b: character({ name: "Amy", class: "MAGE", level: 70 }),
    c: character({ name: "Low", class: "ROGUE", level: 59 }),
    d: character({ name: "Mid", class: "PRIEST", level: 64 }),
  });

  it("offers level 60 and up, highest level first, then by name", () => {
    expect(plannerCharacters(chars).map((c) => c.character.name)).toEqual(["Amy", "Zed", "Mid"]);
    expect(plannerCharacters(null)).toEqual([]);
  });

  it.each([
    [{ class: "DRUID", spec: { primaryTreeName: "Feral Combat" } }, "druid-feral"],
    [{ class: "PRIEST", spec: { primaryTreeName: "Holy" } }, "priest-holy"],
    [{ class: "PRIEST" }, "priest-shadow"],
    [{ class: "HUNTER", spec: { primaryTreeName: null } }, "hunter-beastmastery"],
    [{ class: "MONK" }, undefined],
  ])("%o plays %s", (overrides, spec) => {
    const c = character({ name: "x", ...(overrides as object) } as Parameters<typeof character>[0]);
    expect(specForCharacter(c)).toBe(spec);
  });
});

describe("a character's gear for the planner", () => {
  it("imports the worn items and, with in-game stats, the baseline of the same gear", () => {
    const equipment = { "1": { id: 29021, name: "Warbringer Battle-Helm", link: itemLink(29021) } };
    const plain = characterGear(character({ name: "A", class: "WARRIOR", race: "Orc", equipment }), db);
    expect(plain.items.HEAD?.stats.strength).toBe(45);
    expect(plain.baseline).toBeNull();
    const withStats = characterGear(character({ name: "A", class: "WARRIOR", race: "Orc", equipment, combatStats: { strength: 250 } as CombatStats }), db);
    expect(withStats.baseline?.inGame.strength).toBe(250);
    expect(withStats.baseline?.calculated.strength).toBe(160 + 3 + 45);
  });
});

const input = (change: Partial<GamePlanInput>): GamePlanInput => ({
  account: account({ k: character({ name: "Brak", class: "WARRIOR", race: "Orc" }) }),
  characterKey: "k",
  specId: "warrior-fury",
  phase: "p1",
  race: "Orc",
  plannedItems: {},
  dataReady: true,
  db,
  bis,
  thresholds,
  ...change,
});

describe("the Game Plan answer", () => {
  it.each([
    ["data not ready", { dataReady: false }, false],
    ["no character", { characterKey: null }, true],
    ["an unknown character", { characterKey: "zz" }, true],
    ["no specialisation", { specId: null }, true],
    ["no account", { account: null }, true],
  ])("is empty with %s", (_name, change, dataReady) => {
    expect(gamePlan(input(change as Partial<GamePlanInput>))).toEqual({ raidReadiness: [], actionItems: [], role: null, hasCharacter: false, dataReady });
  });

  it("without in-game stats grades the planned gear through the stat model", () => {
    const helm = toPlannerItem(db.byId.get(29021)!);
    const plan = gamePlan(input({ plannedItems: { HEAD: helm }, phase: "p2" }));
    expect(plan).toMatchObject({ role: "melee_dps", hasCharacter: true, dataReady: true });
    expect(plan.raidReadiness.map((t) => t.raidId)).toEqual(["t4", "t5"]);
    // Base 160 + Orc 3 + 45 strength, 2 AP each: 416 AP against 1800.
    expect(plan.raidReadiness[1]!.benchmarks[0]).toMatchObject({ stat: "attackPower", current: 416, target: 1800 });
    expect(plan.actionItems.some((item) => item.id === "enchant-HEAD")).toBe(true);
    expect(plan.actionItems.some((item) => item.id === "empty-NECK")).toBe(true);
  });

  it("with in-game stats and equipment grades the game's sheet and reads the worn gear from its links", () => {
    const combatStats = { meleeHitRating: 150, attackPower: 1500 } as CombatStats;
    const worn = character({
      name: "Brak",
      class: "WARRIOR",
      combatStats,
      equipment: { "1": { id: 29021, name: "Warbringer Battle-Helm", link: itemLink(29021, 3003) } },
    });
    const plan = gamePlan(input({ account: account({ k: worn }), plannedItems: { NECK: toPlannerItem(db.byId.get(29021)!) } }));
    expect(plan.raidReadiness[0]!.hardCaps[0]).toMatchObject({ current: 150, passed: true });
    expect(plan.actionItems.some((item) => item.id === "enchant-HEAD")).toBe(false);
    expect(plan.actionItems.some((item) => item.id === "empty-NECK")).toBe(true);
  });
});
