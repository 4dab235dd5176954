import { describe, expect, it } from "vitest";
import { csvField, dealListExport, historyExport, marketListExport, parseCSV, toCSV } from "./priceExport";
import { findDeals } from "./deals";
import { marketRow } from "./market";
import { ahItem } from "./testing";

describe("CSV", () => {
  it.each([
    ["Fel Iron Ore", "Fel Iron Ore"],
    ["Bag, Large", '"Bag, Large"'],
    ['The "Big" One', '"The ""Big"" One"'],
    ['a,"b"', '"a,""b"""'],
    ["two\nlines", '"two\nlines"'],
    [42, "42"],
    [null, ""],
  ])("field %j", (value, text) => expect(csvField(value)).toBe(text));

  it("reads back what it writes", () => {
    const rows = [["1", 'Bag, "Large"', ""], ["2", "plain", "x\r\ny"]];
    expect(parseCSV(toCSV(["id", "name", "note"], rows))).toEqual([["id", "name", "note"], ...rows]);
  });
});

describe("exports", () => {
  const now = new Date(2024, 2, 9);
  const rows = [
    marketRow(ahItem({ itemId: 1, name: 'Bag, "Large"', currentPrice: 50, history: { "2024-03-01": 100, "2024-03-02": 100, "2024-03-03": 100 } })),
  ];

  it("the list as CSV parses back", () => {
    const file = marketListExport(rows, "csv", now);
    expect(file.name).toBe("ah-prices-2024-03-09.csv");
    expect(parseCSV(file.text)).toEqual([
      ["Item ID", "Name", "Category", "Price (copper)", "7D Change %", "Signal"],
      ["1", 'Bag, "Large"', "Trade Goods", "50", "-50", "BUY"],
    ]);
  });

  it("the list as JSON parses back", () => {
    const file = marketListExport(rows, "json", now);
    expect(JSON.parse(file.text)).toEqual([{ itemId: 1, name: 'Bag, "Large"', category: "Trade Goods", price: 50, change7d: -50, signal: "BUY" }]);
  });

  it("the deals keep median, discount and spread", () => {
    const file = dealListExport(findDeals(rows), "json", now);
    expect(JSON.parse(file.text)[0]).toMatchObject({ median: 100, discount: 50, low: 100, high: 100, points: 3, crowdAverage: null });
    expect(parseCSV(dealListExport(findDeals(rows), "csv", now).text)[1]).toEqual([
      "1", 'Bag, "Large"', "Trade Goods", "50", "100", "50", "100", "100", "3", "", "",
    ]);
  });

  it("an item's whole history", () => {
    const points = [
      { date: "2024-03-01", price: 100 },
      { date: "2024-03-02", price: 90 },
    ];
    const csv = historyExport({ itemId: 1, name: 'Bag, "Large"' }, points, "csv");
    expect(csv.name).toBe("bag-large-1-history.csv");
    expect(parseCSV(csv.text)).toEqual([
      ["Item ID", "Name", "Date", "Price (copper)"],
      ["1", 'Bag, "Large"', "2024-03-01", "100"],
      ["1", 'Bag, "Large"', "2024-03-02", "90"],
    ]);
    expect(JSON.parse(historyExport({ itemId: 1, name: "x" }, points, "json").text)).toEqual({ itemId: 1, name: "x", history: points });
  });
});
