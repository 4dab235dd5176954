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

/** Every JavaScript and CSS file the page loaded since it began loading, with when it was asked for and received. */
export async function scriptsAndStylesLoaded(page: Page): Promise<string[]> {
  return page.evaluate(() =>
    (performance.getEntriesByType("resource") as PerformanceResourceTiming[])
      .filter((entry) => /\.(m?js|css)$/.test(new URL(entry.name).pathname))
      .map(
        (entry) =>
          `${new URL(entry.name).pathname} ${Math.round(entry.startTime)} → ${Math.round(entry.responseEnd)} ms`,
      ),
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

interface ProfileNode {
  id: number;
  callFrame: { functionName: string; url: string; lineNumber: number };
}
interface Profile {
  nodes: ProfileNode[];
  samples?: number[];
  timeDeltas?: number[];
}

/**
 * Runs `action` under Chromium's sampling profiler and names the functions
 * that took the most main-thread time (self time), to say where long tasks
 * come from.
 */
export async function busiestFunctions(page: Page, action: () => Promise<void>, count = 12): Promise<string[]> {
  const session = await page.context().newCDPSession(page);
  await session.send("Profiler.enable");
  await session.send("Profiler.setSamplingInterval", { interval: 500 });
  await session.send("Profiler.start");
  await action();
  const { profile } = (await session.send("Profiler.stop")) as unknown as { profile: Profile };
  await session.detach();

  const nodes = new Map(profile.nodes.map((node) => [node.id, node]));
  const selfMs = new Map<string, number>();
  const samples = profile.samples ?? [];
  const deltas = profile.timeDeltas ?? [];
  for (let i = 0; i < samples.length; ++i) {
    const frame = nodes.get(samples[i]!)?.callFrame;
    if (!frame) continue;
    const file = frame.url ? frame.url.slice(frame.url.lastIndexOf("/") + 1) : "";
    const name = `${frame.functionName || "(anonymous)"}${file ? ` ${file}:${frame.lineNumber + 1}` : ""}`;
    selfMs.set(name, (selfMs.get(name) ?? 0) + (deltas[i] ?? 0) / 1000);
  }
  return [...selfMs.entries()]
    .filter(([name]) => name !== "(idle)" && name !== "(program)")
    .sort((a, b) => b[1] - a[1])
    .slice(0, count)
    .map(([name, ms]) => `${ms.toFixed(0)} ms ${name}`);
}
