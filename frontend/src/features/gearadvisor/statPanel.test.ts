import { describe, expect, it } from "vitest";
import { emptySheet } from "@/features/gear";
import { lineText, plannerSheet, statMarks } from "./statPanel";

describe("stat panel", () => {
  it("marks rises and falls, and nothing on the first sheet", () => {
    const before = { ...emptySheet(), stamina: 100, spellPower: 50 };
    const after = { ...emptySheet(), stamina: 120, spellPower: 40 };
    expect(statMarks({}, after)).toEqual({});
    expect(statMarks(before, after)).toEqual({ stamina: "up", spellPower: "down" });
  });

  it.each([
    ["rating", { value: "32", title: "2.03%" }],
    ["percent", { value: "2.03%", title: "32 rating" }],
  ] as const)("shows a rating line in %s mode with the other form as its tooltip", (mode, expected) => {
    const sheet = { ...emptySheet(), meleeHit: 32 };
    expect(lineText(sheet, { label: "Hit", field: "meleeHit", rating: "meleeHit" }, mode, false)).toEqual(expected);
  });

  it("takes the game's crit percentage with a baseline, and numbers with thousands separators", () => {
    const sheet = { ...emptySheet(), spellCrit: 121, spellCritPercent: 17.84, health: 9215 };
    expect(lineText(sheet, { label: "Crit", field: "spellCrit", rating: "spellCrit" }, "percent", true).value).toBe("17.84%");
    expect(lineText(sheet, { label: "Health", field: "health" }, "percent", true)).toEqual({ value: "9,215" });
  });

  it("lays the plan's difference over the in-game sheet, never below 0", () => {
    const inGame = { ...emptySheet(), meleeHit: 10 };
    const calculated = { ...emptySheet(), meleeHit: 20 };
    const sheet = plannerSheet("Warrior", {}, "Human", { inGame, calculated });
    expect(sheet.meleeHit).toBe(0);
  });
});
