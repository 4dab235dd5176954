import { describe, expect, it } from "vitest";
import { goldChange, goldChangeText, goldChartPoints } from "./goldChange";

const pt = (timestamp: number, gold: number) => ({ timestamp, gold });

describe("gold change", () => {
  it("one point has no change line", () => expect(goldChange([pt(1, 10_000)])).toBeNull());
  it("no points have no change line", () => expect(goldChange([])).toBeNull());
  it.each([
    [[pt(1, 1_000_000), pt(2, 1_500_000)], 500_000, 50, "+50g (+50.0%)"],
    [[pt(1, 12_345_670_000), pt(2, 1_500_000), pt(3, 12_000_000_000)], -345_670_000, -2.8, "-34,567g (-2.8%)"],
    [[pt(1, 0), pt(2, 50_000)], 50_000, 0, "+5g (0.0%)"],
    [[pt(1, 70_000), pt(2, 70_000)], 0, 0, "0g (0.0%)"],
  ])("%j", (points, difference, percent, text) => {
    const change = goldChange(points)!;
    expect(change.difference).toBe(difference);
    expect(change.percent).toBeCloseTo(percent, 1);
    expect(goldChangeText(change)).toBe(text);
  });
  it("chart points carry gold as copper ÷ 10000", () => {
    expect(goldChartPoints([pt(1_709_900_000, 1_234_567)])[0]).toMatchObject({ gold: 123.4567, copper: 1_234_567 });
  });
  it("labels points by date, and by date and time when a day has several", () => {
    const day = 86_400;
    const daily = goldChartPoints([pt(1_709_900_000, 1), pt(1_709_900_000 + day, 2)]).map((p) => p.label);
    expect(new Set(daily).size).toBe(2);
    expect(daily[0]).not.toMatch(/:/);
    const sameDay = goldChartPoints([pt(1_709_900_000, 1), pt(1_709_900_000 + 600, 2)]).map((p) => p.label);
    expect(new Set(sameDay).size).toBe(2);
    expect(sameDay[0]).toMatch(/\d{2}:\d{2}/);
  });
});
