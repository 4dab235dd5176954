// Figures the browser tests report without asserting them: what the page
// downloads before it can show anything, and the long tasks on its main thread.
import fs from "node:fs";
import path from "node:path";
import { gzipSync } from "node:zlib";
import type { Page } from "playwright-core";

/** Installed before any of the page's scripts: collects every main-thread task over 50 ms. */
export const LONG_TASK_OBSERVER = `
  window.__velmoraLongTasks = [];
  try {
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries())
        window.__velmoraLongTasks.push({ start: Math.round(entry.startTime), duration: Math.round(entry.duration) });
    }).observe({ type: "longtask", buffered: true });
  } catch (e) {
    window.__velmoraLongTasks = null;
  }
`;

export interface LongTasks {
  count: number;
  longestMs: number;
  totalMs: number;
  tasks: { start: number; duration: number }[];
}

export async function longTasks(page: Page): Promise<LongTasks | null> {
  const tasks = await page.evaluate(
    () => (window as unknown as { __velmoraLongTasks: { start: number; duration: number }[] | null }).__velmoraLongTasks,
  );
  if (!tasks) return null;
  return {
    count: tasks.length,
    longestMs: Math.max(0, ...tasks.map((task) => task.duration)),
    totalMs: tasks.reduce((sum, task) => sum + task.duration, 0),
    tasks,
  };
}

export interface DownloadSize {
  files: { path: string; bytes: number; gzipBytes: number }[];
  bytes: number;
  gzipBytes: number;
}

/**
 * The JavaScript and CSS that index.html itself loads (its entry script, the
 * module preloads of the entry's static imports and its style sheets), raw and
 * gzip-compressed (level 9, as a release server would send it); lazy chunks
 * are not in it.
 */
export async function initialDownload(base: string): Promise<DownloadSize> {
  const html = await (await fetch(`${base}/`)).text();
  const references = new Set<string>();
  for (const match of html.matchAll(/<script\b[^>]*\bsrc="([^"]+)"/g)) references.add(match[1]!);
  for (const match of html.matchAll(/<link\b[^>]*>/g)) {
    const tag = match[0];
    const href = tag.match(/\bhref="([^"]+)"/)?.[1];
    if (href && /\brel="(stylesheet|modulepreload)"/.test(tag)) references.add(href);
  }
  const files: DownloadSize["files"] = [];
  for (const reference of references) {
    const url = new URL(reference, `${base}/`);
    const body = Buffer.from(await (await fetch(url)).arrayBuffer());
    files.push({ path: url.pathname, bytes: body.length, gzipBytes: gzipSync(body, { level: 9 }).length });
  }
  return {
    files,
    bytes: files.reduce((sum, file) => sum + file.bytes, 0),
    gzipBytes: files.reduce((sum, file) => sum + file.gzipBytes, 0),
  };
}

/** Every JavaScript and CSS response the page received so far (from the resource timing list). */
export async function scriptsAndStylesLoaded(page: Page): Promise<string[]> {
  return page.evaluate(() =>
    performance
      .getEntriesByType("resource")
      .map((entry) => new URL(entry.name).pathname)
      .filter((name) => /\.(m?js|css)$/.test(name)),
  );
}

/** Adds `figures` under `key` to measurements.json in the artifacts folder and prints them. */
export function report(artifacts: string, key: string, figures: unknown): void {
  const file = path.join(artifacts, "measurements.json");
  let all: Record<string, unknown> = {};
  try {
    all = JSON.parse(fs.readFileSync(file, "utf8")) as Record<string, unknown>;
  } catch {
    // First figure of the run.
  }
  all[key] = figures;
  fs.writeFileSync(file, JSON.stringify(all, null, 2) + "\n");
  console.log(`[measure] ${key}: ${JSON.stringify(figures)}`);
}

export function kilobytes(bytes: number): string {
  return `${(bytes / 1024).toFixed(1)} KB`;
}
