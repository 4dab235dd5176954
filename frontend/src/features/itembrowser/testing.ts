// Test support for the gear views: the page's data files served from public/.
import { existsSync, readFileSync } from "node:fs";
import { basename, resolve } from "node:path";
import { vi } from "vitest";

function publicFile(name: string): string | null {
  for (const root of [process.cwd(), resolve(process.cwd(), "frontend")]) {
    const path = resolve(root, "public", name);
    if (existsSync(path)) return readFileSync(path, "utf8");
  }
  return null;
}

/**
 * Answers the page's fetches of items.json, bis-data.json and raid-thresholds.json
 * from public/; anything else is a 404, and a file named in `failing` a 500.
 */
export function serveGearFiles(options: { failing?: readonly string[] } = {}): ReturnType<typeof vi.fn> {
  const fetch = vi.fn(async (input: string | URL | Request) => {
    const url = typeof input === "string" ? input : input instanceof URL ? input.href : input.url;
    const name = basename(new URL(url, "http://localhost/").pathname);
    if (options.failing?.includes(name)) return new Response("broken", { status: 500 });
    const text = publicFile(name);
    return text === null ? new Response("not found", { status: 404 }) : new Response(text, { headers: { "content-type": "application/json" } });
  });
  vi.stubGlobal("fetch", fetch);
  return fetch;
}
