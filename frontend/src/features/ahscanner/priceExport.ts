// The AH Scanner's exports: the current list and one item's whole price history, as CSV and JSON.
import type { Deal } from "./deals";
import type { HistoryPoint, MarketRow } from "./market";

/** One CSV field: quoted when it holds a comma, a quote or a line break, with quotes doubled. */
export function csvField(value: string | number | null | undefined): string {
  if (value === null || value === undefined) return "";
  const text = String(value);
  return /[",\r\n]/.test(text) ? `"${text.replaceAll('"', '""')}"` : text;
}

/** Rows joined with CRLF, as spreadsheets expect. */
export function toCSV(header: readonly string[], rows: readonly (readonly (string | number | null | undefined)[])[]): string {
  return [header, ...rows].map((r) => r.map(csvField).join(",")).join("\r\n") + "\r\n";
}

/** Reads CSV text back into rows of fields (quoted fields, doubled quotes, CRLF or LF). */
export function parseCSV(text: string): string[][] {
  const rows: string[][] = [];
  let row: string[] = [];
  let field = "";
  let quoted = false;
  for (let i = 0; i < text.length; i++) {
    const ch = text[i]!;
    if (quoted) {
      if (ch === '"' && text[i + 1] === '"') {
        field += '"';
        i++;
      } else if (ch === '"') quoted = false;
      else field += ch;
    } else if (ch === '"') quoted = true;
    else if (ch === ",") {
      row.push(field);
      field = "";
    } else if (ch === "\n" || ch === "\r") {
      if (ch === "\r" && text[i + 1] === "\n") i++;
      row.push(field);
      rows.push(row);
      row = [];
      field = "";
    } else field += ch;
  }
  if (field !== "" || row.length > 0) {
    row.push(field);
    rows.push(row);
  }
  return rows;
}

export interface ExportedFile {
  name: string;
  mime: string;
  text: string;
}

const CSV = "text/csv;charset=utf-8";
const JSON_MIME = "application/json";

function stamp(now: Date): string {
  const pad = (n: number) => String(n).padStart(2, "0");
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
}

/** A file-name-safe form of an item name. */
export function fileSlug(text: string): string {
  return text.toLowerCase().replace(/[^a-z0-9]+/g, "-").replace(/^-+|-+$/g, "") || "item";
}

const round1 = (n: number) => Math.round(n * 10) / 10;

export function marketListExport(rows: readonly MarketRow[], format: "csv" | "json", now = new Date()): ExportedFile {
  const name = `ah-prices-${stamp(now)}.${format}`;
  if (format === "json") {
    const items = rows.map((r) => ({
      itemId: r.id,
      name: r.name,
      category: r.category,
      price: r.price,
      change7d: round1(r.change),
      signal: r.signal,
    }));
    return { name, mime: JSON_MIME, text: JSON.stringify(items, null, 2) };
  }
  const header = ["Item ID", "Name", "Category", "Price (copper)", "7D Change %", "Signal"];
  return {
    name,
    mime: CSV,
    text: toCSV(header, rows.map((r) => [r.id, r.name, r.category, r.price, round1(r.change), r.signal])),
  };
}

export function dealListExport(deals: readonly Deal[], format: "csv" | "json", now = new Date()): ExportedFile {
  const name = `ah-deals-${stamp(now)}.${format}`;
  const records = deals.map((d) => ({
    itemId: d.row.id,
    name: d.row.name,
    category: d.row.category,
    price: d.row.price,
    median: Math.round(d.median),
    discount: round1(d.discount),
    low: d.low,
    high: d.high,
    points: d.points,
    crowdAverage: d.crowdAverage ?? null,
    crowdDiscount: d.crowdDiscount === undefined ? null : round1(d.crowdDiscount),
  }));
  if (format === "json") return { name, mime: JSON_MIME, text: JSON.stringify(records, null, 2) };
  const header = [
    "Item ID", "Name", "Category", "Price (copper)", "Median (copper)", "Discount %",
    "Low (copper)", "High (copper)", "History Points", "Crowd Avg (copper)", "Below Crowd %",
  ];
  return {
    name,
    mime: CSV,
    text: toCSV(
      header,
      records.map((r) => [
        r.itemId, r.name, r.category, r.price, r.median, r.discount, r.low, r.high, r.points, r.crowdAverage, r.crowdDiscount,
      ]),
    ),
  };
}

export function historyExport(
  item: { itemId: number; name: string },
  points: readonly HistoryPoint[],
  format: "csv" | "json",
): ExportedFile {
  const name = `${fileSlug(item.name)}-${item.itemId}-history.${format}`;
  if (format === "json") {
    return {
      name,
      mime: JSON_MIME,
      text: JSON.stringify({ itemId: item.itemId, name: item.name, history: points.map((p) => ({ date: p.date, price: p.price })) }, null, 2),
    };
  }
  return {
    name,
    mime: CSV,
    text: toCSV(["Item ID", "Name", "Date", "Price (copper)"], points.map((p) => [item.itemId, item.name, p.date, p.price])),
  };
}
