import { describe, expect, it } from "vitest";
import { formatCooldownRemaining, formatGold, formatGoldSilver, formatMoneyCompact, formatRelativeTime, titleCase } from "./format";
import { classColor } from "./classColors";

describe("money", () => {
  it.each([
    [123_456_789_0, "123.5k"],
    [10_000 * 10_000, "10.0k"],
    [1_234 * 10_000, "1.23k"],
    [45 * 10_000 + 12 * 100 + 3, "45g 12s"],
    [12 * 100 + 5, "12s 5c"],
    [12 * 100, "12s"],
    [5, "5c"],
    [0, "0c"],
  ])("compact form of %i copper is %s", (copper, text) => {
    expect(formatMoneyCompact(copper)).toBe(text);
  });

  it.each([
    [12_345 * 10_000 + 9_999, "12,345g"],
    [9_999, "0g"],
  ])("gold only of %i is %s", (copper, text) => expect(formatGold(copper)).toBe(text));

  it("gold and silver", () => expect(formatGoldSilver(1_234 * 10_000 + 56 * 100 + 78)).toBe("1,234g 56s"));
});

describe("times", () => {
  const now = 1_000_000 * 1000;
  it.each([
    [now / 1000 - 59, "Just now"],
    [now / 1000 - 60, "1m ago"],
    [now / 1000 - 3599, "59m ago"],
    [now / 1000 - 3600, "1h ago"],
    [now / 1000 - 86400 * 2 - 5, "2d ago"],
    [now / 1000 + 30, "Just now"],
  ])("relative time of %i", (time, text) => expect(formatRelativeTime(time, now)).toBe(text));

  it("lets a view use its own first step", () => expect(formatRelativeTime(now / 1000, now, "just now")).toBe("just now"));

  it.each([
    [0, "Ready"],
    [-5, "Ready"],
    [59, "0m"],
    [45 * 60, "45m"],
    [2 * 3600 + 15 * 60 + 30, "2h 15m"],
  ])("cooldown %i s left reads %s", (seconds, text) => expect(formatCooldownRemaining(seconds)).toBe(text));
});

describe("class colours", () => {
  it.each([
    ["WARRIOR", "#C79C6E"],
    ["mage", "#69CCF0"],
    ["Death Knight", undefined],
    [undefined, undefined],
  ])("%s → %s", (cls, color) => expect(classColor(cls)).toBe(color));
});

describe("title case", () => {
  it.each([
    ["WARRIOR", "Warrior"],
    ["paladin", "Paladin"],
    ["beast_mastery", "Beast Mastery"],
    ["  death   knight ", "Death Knight"],
    ["", ""],
  ])("%s reads %s", (text, expected) => {
    expect(titleCase(text)).toBe(expected);
  });
});
