import { describe, expect, it } from "vitest";
import { dealFor, findDeals, median } from "./deals";
import { marketRow } from "./market";
import { ahItem } from "./testing";

describe("median", () => {
  it.each([
    [[5], 5],
    [[3, 1, 2], 2],
    [[4, 1, 3, 2], 2.5],
  ])("of %j is %f", (values, m) => expect(median(values)).toBe(m));
  it("of nothing is NaN", () => expect(median([])).toBeNaN());
});

describe("deal rule", () => {
  const row = (currentPrice: number, history: Record<string, number>) => marketRow(ahItem({ itemId: 7, currentPrice, history }));

  it("an outlier in the history does not move the level", () => {
    const deal = dealFor(row(80, { "2024-03-01": 100, "2024-03-02": 100, "2024-03-03": 100, "2024-03-04": 10_000 }));
    expect(deal).toMatchObject({ median: 100, discount: 20, low: 100, high: 10_000, points: 4 });
  });

  it.each([
    ["two points are too few", 50, { a: 100, b: 100 }, null],
    ["zero prices are not points", 50, { a: 100, b: 100, c: 0 }, null],
    ["three points make a level", 50, { a: 100, b: 100, c: 100 }, 50],
    ["just under the line", 81, { a: 100, b: 100, c: 100 }, null],
    ["on the line", 80, { a: 100, b: 100, c: 100 }, 20],
    ["above the level", 150, { a: 100, b: 100, c: 100 }, null],
    ["no current price", 0, { a: 100, b: 100, c: 100 }, null],
  ])("%s", (_case, price, history, discount) => {
    const deal = dealFor(row(price, history));
    expect(deal ? deal.discount : null).toBe(discount);
  });

  it("compares with the crowd average when crowd prices are loaded", () => {
    const crowd = { itemId: 7, itemName: "", minPrice: 0, maxPrice: 0, avgPrice: 200, medianPrice: 0, numReports: 1, lastUpdated: "" };
    expect(dealFor(row(50, { a: 100, b: 100, c: 100 }), crowd)).toMatchObject({ crowdAverage: 200, crowdDiscount: 75 });
  });

  it("lists the largest discount first", () => {
    const rows = [
      marketRow(ahItem({ itemId: 1, currentPrice: 75, history: { a: 100, b: 100, c: 100 } })),
      marketRow(ahItem({ itemId: 2, currentPrice: 50, history: { a: 100, b: 100, c: 100 } })),
      marketRow(ahItem({ itemId: 3, currentPrice: 100, history: { a: 100, b: 100, c: 100 } })),
    ];
    expect(findDeals(rows).map((d) => d.row.id)).toEqual([2, 1]);
  });
});
