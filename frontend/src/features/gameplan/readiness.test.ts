import { describe, expect, it } from "vitest";
import { emptySheet, type RaidThresholds, type StatSheet } from "@/features/gear";
import { shippedData } from "@/features/gear/testData";
import { gradeFor, phaseNumberOf, raidReadiness, referenceTier, tiersForPhase } from "./readiness";

const sheet = (values: Partial<StatSheet>): StatSheet => ({ ...emptySheet(), ...values });
const { thresholds } = shippedData();
const t4 = (values: Partial<StatSheet>, role: Parameters<typeof raidReadiness>[2] = "melee_dps") =>
  raidReadiness(thresholds, sheet(values), role, "p1")[0]!;

describe("raid readiness on the shipped thresholds", () => {
  it("a melee character at the hit cap with half the attack power scores 48, D", () => {
    const result = t4({ meleeHit: 150, attackPower: 700 });
    expect(result.hardCaps).toEqual([
      { label: "Hit Cap", stat: "meleeHit", required: 142, current: 150, passed: true, description: expect.stringContaining("9% hit rating") },
    ]);
    expect(result.benchmarks.map((b) => b.ratio)).toEqual([0.5, 0, 0, 0]);
    expect(result).toMatchObject({ raidId: "t4", raidName: "Karazhan / Gruul / Mag", score: 48, grade: "D" });
  });

  it("below the hit cap with every benchmark met it scores 60, C", () => {
    expect(t4({ meleeHit: 100, attackPower: 1400, meleeCritPercent: 20, expertise: 23, meleeHaste: 40 })).toMatchObject({ score: 60, grade: "C" });
  });

  it("a healer meeting every benchmark scores 100, S", () => {
    expect(t4({ healingPower: 800, mp5: 50, intellect: 300, spirit: 200, mana: 7000 }, "healer")).toMatchObject({ score: 100, grade: "S", hardCaps: [] });
  });

  it("a role a tier lacks scores 0, F, with no lines", () => {
    expect(t4({ attackPower: 5000 }, null)).toEqual({ raidId: "t4", raidName: "Karazhan / Gruul / Mag", score: 0, grade: "F", hardCaps: [], benchmarks: [] });
  });

  it.each([
    ["pre-raid", ["t4"], "t4"],
    ["p1", ["t4"], "t4"],
    ["p2", ["t4", "t5"], "t5"],
    ["p4", ["t4", "t5", "t6"], "t6"],
    ["p5", ["t4", "t5", "t6", "t6.5"], "t6.5"],
  ])("phase %s shows %o with %s as the reference", (phase, tiers, reference) => {
    expect(raidReadiness(thresholds, sheet({}), "tank", phase).map((t) => t.raidId)).toEqual(tiers);
    expect(referenceTier(thresholds, "tank", phase)?.id).toBe(reference);
  });

  it("without a phase every tier is shown", () => expect(tiersForPhase(thresholds).map((t) => t.id)).toHaveLength(4));
});

describe("scoring rules", () => {
  const twoCaps: RaidThresholds = {
    tiers: [
      {
        id: "t",
        name: "Test",
        phase: 1,
        raids: [],
        roles: {
          melee_dps: {
            hardCaps: [
              { stat: "meleeHit", label: "Hit Cap", value: 142, description: "" },
              { stat: "expertise", label: "Expertise Cap", value: 26, description: "" },
            ],
            benchmarks: [
              { stat: "attackPower", label: "Attack Power", value: 1000 },
              { stat: "armorPen", label: "Nothing", value: 0 },
            ],
          },
        },
      },
    ],
  };

  it("two caps with one passed and every benchmark met: 80 capped to 70, B", () => {
    expect(raidReadiness(twoCaps, sheet({ meleeHit: 200, attackPower: 3000 }), "melee_dps", "p1")[0]).toMatchObject({ score: 70, grade: "B" });
  });

  it("a target of 0 counts as met; all caps passed need no cap", () => {
    expect(raidReadiness(twoCaps, sheet({ meleeHit: 200, expertise: 26, attackPower: 1000 }), "melee_dps", "p1")[0]!.score).toBe(100);
  });

  it("the reference is the first tier when none has the role", () => {
    expect(referenceTier(twoCaps, "healer", "p5")?.id).toBe("t");
    expect(referenceTier({ tiers: [] }, "healer", "p5")).toBeUndefined();
  });

  it.each([
    [100, "S"],
    [95, "S"],
    [94, "A"],
    [80, "A"],
    [79, "B"],
    [65, "B"],
    [64, "C"],
    [50, "C"],
    [49, "D"],
    [30, "D"],
    [29, "F"],
    [0, "F"],
  ])("score %d is grade %s", (score, grade) => expect(gradeFor(score)).toBe(grade));

  it.each([
    ["pre-raid", 1],
    ["p4", 4],
    ["phase12", 12],
    [null, 1],
  ])("phase number of %s is %d", (key, number) => expect(phaseNumberOf(key)).toBe(number));
});
