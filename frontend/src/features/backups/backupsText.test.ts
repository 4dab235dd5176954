import { describe, expect, it } from "vitest";
import type { DataFileCopy, WipeReport } from "@/bridge";
import { budgetChoices, copyContents, currentWipes, formatBudget, formatBytes, wipeLoss } from "./backupsText";

const good = { id: "x", time: 0, size: 0, originalSize: 0, characters: 12, scanItems: 40000, scanDays: 30, wiped: false };
const report = (lostCharacters: number, lostScanItems: number, lostScanDays: number): WipeReport => ({
  account: "ACC",
  lostCharacters,
  lostScanItems,
  lostScanDays,
  newestGood: good,
});

describe("data-file copy texts", () => {
  it.each([
    [{ characters: 12, scanItems: 40000, scanDays: 30 }, "12 characters · 40,000 scan items · 30 days of prices"],
    [{ characters: 1, scanItems: 0, scanDays: 0 }, "1 character"],
    [{ characters: 0, scanItems: 1, scanDays: 1 }, "0 characters · 1 scan item · 1 day of prices"],
  ])("names what a copy holds: %j", (copy, text) => {
    expect(copyContents(copy)).toBe(text);
  });

  it.each([
    [0, "0 B"],
    [999, "999 B"],
    [640_000, "640 KB"],
    [8_090_000, "8.1 MB"],
    [2_500_000_000, "2.50 GB"],
  ])("formats %d bytes as %s", (bytes, text) => {
    expect(formatBytes(bytes)).toBe(text);
  });

  it.each([
    [report(12, 0, 0), "12 characters are gone."],
    [report(1, 0, 0), "1 character is gone."],
    [report(0, 39600, 27), "39,600 scan items and 27 days of prices are gone."],
    [report(3, 39600, 27), "3 characters, 39,600 scan items and 27 days of prices are gone."],
    [report(0, 0, 0), "Most of its data is gone."],
  ])("says what a wipe took", (wipe, text) => {
    expect(wipeLoss(wipe)).toBe(text);
  });

  const copy = (id: string, wiped: boolean, characters: number, scanItems: number, scanDays: number): DataFileCopy => ({
    ...good,
    id,
    wiped,
    characters,
    scanItems,
    scanDays,
  });

  it.each([
    ["no copies", [], []],
    ["a good newest copy", [copy("b", false, 12, 400, 30), copy("a", true, 0, 0, 0)], []],
    ["only wiped copies: nothing to go back to", [copy("a", true, 0, 0, 0)], []],
    ["a wiped newest copy", [copy("c", true, 0, 4, 1), copy("b", false, 12, 400, 30)], [[12, 396, 29, "b"]]],
    ["two wipes in a row", [copy("d", true, 0, 0, 0), copy("c", true, 2, 0, 0), copy("b", false, 12, 400, 30)], [[12, 400, 30, "b"]]],
    ["a wipe that grew a count", [copy("c", true, 14, 0, 0), copy("b", false, 12, 400, 30)], [[0, 400, 30, "b"]]],
  ] as const)("finds a current wipe from the list: %s", (_, copies, expected) => {
    const wipes = currentWipes([{ account: "ACC", copies: [...copies] }]);
    expect(wipes.map((w) => [w.lostCharacters, w.lostScanItems, w.lostScanDays, w.newestGood.id])).toEqual(expected);
  });

  it.each([
    [500, [100, 250, 500, 1024, 2048, 5120]],
    [700, [100, 250, 500, 700, 1024, 2048, 5120]],
    [0, [100, 250, 500, 1024, 2048, 5120]],
  ])("offers the budget sizes around %d MB", (current, choices) => {
    expect(budgetChoices(current)).toEqual(choices);
  });

  it.each([
    [100, "100 MB"],
    [1024, "1 GB"],
    [1536, "1.5 GB"],
    [5120, "5 GB"],
  ])("names a budget of %d MB as %s", (megabytes, text) => {
    expect(formatBudget(megabytes)).toBe(text);
  });
});
