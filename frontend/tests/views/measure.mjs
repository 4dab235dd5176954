// Measures the AH Scanner on a generated scan (40,000 items unless ITEMS says otherwise)
// and the time to open each tab, in headless Chromium at 1280×800.
// Usage: node tests/views/measure.mjs <page URL>
import { chromium } from "playwright-core";
import { mkdtempSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

const url = process.argv[2] ?? "http://localhost:5191/";
const items = Number(process.env.ITEMS ?? 40000);
const here = new URL(".", import.meta.url).pathname;

const context = await chromium.launchPersistentContext(mkdtempSync(join(tmpdir(), "velmora-measure-")), {
  executablePath: "/usr/bin/chromium",
  args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  viewport: { width: 1280, height: 800 },
});
await context.addInitScript((count) => {
  localStorage.setItem("velmora-onboarding", JSON.stringify({ hasCompletedWelcome: true, hasCompletedTour: true }));
  window.__VELMORA_ITEMS__ = count;
}, items);
await context.addInitScript({ content: readFileSync(join(here, "standInBridge.js"), "utf8") });
await context.route(/^https?:\/\/([^/]*\.)?(zamimg|wowhead)\.com\//, (route) => route.abort());
const page = context.pages()[0] ?? (await context.newPage());
page.on("pageerror", (e) => console.error("page error:", e.message));
page.on("crash", () => console.error("page crashed"));
context.on("close", () => console.error("context closed", JSON.stringify(results)));

const results = {};
const stats = (list) => {
  const sorted = [...list].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return { n: list.length, mean: +(list.reduce((s, v) => s + v, 0) / list.length).toFixed(1), p50: +at(0.5).toFixed(1), p95: +at(0.95).toFixed(1), max: +sorted.at(-1).toFixed(1) };
};

/** Milliseconds from running `act` in the page until `done()` holds, polled every frame. */
async function timeUntil(act, done, arg) {
  return page.evaluate(
    async ([actSource, doneSource, arg]) => {
      const act = new Function("arg", actSource);
      const done = new Function("arg", doneSource);
      const start = performance.now();
      act(arg);
      for (;;) {
        if (done(arg)) return performance.now() - start;
        await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
        if (performance.now() - start > 60000) return -1;
      }
    },
    [act, done, arg],
  );
}

const t0 = Date.now();
await page.goto(url, { waitUntil: "domcontentloaded", timeout: 180000 });
await page.waitForSelector('[data-tour="sidebar"]', { timeout: 120000 });
results.pageToDashboardMs = Date.now() - t0;

// Opening the AH Scanner with the whole scan.
results.openAHScannerMs = await timeUntil(
  `document.querySelector('[data-tour="tab-ahscanner"]').click()`,
  `return /\\d+ items/.test(document.querySelector('[data-testid="ah-count"]')?.textContent ?? "") && document.querySelectorAll('[role="rowgroup"] [role="row"]').length > 0`,
);
results.footer = await page.textContent('[data-testid="ah-footer"]');

// Rows in the page while scrolling, and frame times of a steady scroll.
const scroll = await page.evaluate(async () => {
  const scroller = document.querySelector('[role="rowgroup"][aria-label="Auction items"]');
  const rowCounts = [];
  const frames = [];
  let last = performance.now();
  const end = last + 4000;
  while (performance.now() < end) {
    await new Promise((r) => requestAnimationFrame(r));
    const now = performance.now();
    frames.push(now - last);
    last = now;
    scroller.scrollTop += 240; // five rows a frame: a fast wheel
    rowCounts.push(scroller.querySelectorAll('[role="row"]').length);
  }
  // A jump to the end and back, as with the End and Home keys.
  scroller.scrollTop = scroller.scrollHeight;
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  rowCounts.push(scroller.querySelectorAll('[role="row"]').length);
  const lastRow = scroller.querySelector('[role="row"]:last-child')?.getAttribute("aria-rowindex");
  return { rowCounts, frames, scrolledTo: scroller.scrollTop, scrollHeight: scroller.scrollHeight, lastRow };
});
results.rowsInDomWhileScrolling = { min: Math.min(...scroll.rowCounts), max: Math.max(...scroll.rowCounts) };
results.scrollFrameMs = stats(scroll.frames.slice(1));
results.scrollHeightPx = scroll.scrollHeight;

// Keystroke to filtered list: from the key event to the footer showing the new count (includes the 250 ms pause).
const search = 'document.querySelector(\'input[aria-label="Search items"]\')';
async function typeAndTime(text) {
  await page.evaluate(`${search}.focus()`);
  const before = await page.textContent('[data-testid="ah-count"]');
  const started = await page.evaluate(() => {
    window.__keyAt = 0;
    document.addEventListener("keydown", () => (window.__keyAt = performance.now()), { once: true, capture: true });
    return true;
  });
  void started;
  await page.keyboard.type(text);
  return page.evaluate(async (before) => {
    for (;;) {
      const now = document.querySelector('[data-testid="ah-count"]')?.textContent;
      if (now !== before) return { ms: performance.now() - window.__keyAt, count: now };
      if (performance.now() - window.__keyAt > 5000) return { ms: -1, count: now };
      await new Promise((r) => requestAnimationFrame(r));
    }
  }, before);
}
// Names end in their number, so each digit narrows the list.
const keystrokes = [];
for (const key of ["1", "2", "3", "4"]) keystrokes.push(await typeAndTime(key));
results.keystrokeToListMs = keystrokes.map((k) => ({ ms: +k.ms.toFixed(1), count: k.count }));
await page.fill('input[aria-label="Search items"]', "");
await page.waitForFunction(() => /^\d+ items$/.test(document.querySelector('[data-testid="ah-count"]').textContent) && document.querySelector('[data-testid="ah-count"]').textContent.startsWith("40"), null, { timeout: 10000 }).catch(() => {});

// Sorting by price and by signal over the whole scan.
results.sortByPriceMs = await timeUntil(
  `[...document.querySelectorAll('[role="columnheader"] button')].find((b) => b.textContent.startsWith("Price")).click()`,
  `return !!document.querySelector('[aria-sort="descending"]')`,
);
results.sortBySignalMs = await timeUntil(
  `[...document.querySelectorAll('[role="columnheader"] button')].find((b) => b.textContent.startsWith("Signal")).click()`,
  `return [...document.querySelectorAll('[role="columnheader"]')].find((h) => h.textContent.startsWith("Signal"))?.getAttribute("aria-sort") === "descending"`,
);

// Deals over the whole scan: from the click to the list.
results.dealsMs = await timeUntil(
  `[...document.querySelectorAll('[role="tab"]')].find((b) => b.textContent.includes("Deals")).click()`,
  `return !!document.querySelector('[role="grid"][aria-label="Deals"] [role="row"]')`,
);
results.deals = await page.textContent('[data-testid="ah-count"]');

// Opening an item's detail with its chart.
results.openDetailMs = await timeUntil(
  `document.querySelector('[role="grid"][aria-label="Deals"] [role="row"]').click()`,
  `return !!document.querySelector('section[aria-label="Item details"] .recharts-surface')`,
);

// Opening every tab: until its data shows and no spinner is left in the view.
const tabs = {
  overview: "trending",
  raidadvisor: "parses across",
  inventory: "Inventory Browser",
  history: "Change:",
  scanhistory: "items scanned",
  chathistory: "chats",
  ahscanner: "Your scan:",
};
results.openTabMs = {};
for (const [tab, text] of Object.entries(tabs)) {
  results.openTabMs[tab] = +(
    await timeUntil(
      `document.querySelector('[data-tour="tab-${tab}"]').click()`,
      `const main = document.querySelector("main"); return !!main && main.innerText.includes(${JSON.stringify(text)}) && !main.querySelector(".animate-spin")`,
    )
  ).toFixed(1);
}
results.standInGenerationMs = await page.evaluate(() => window.__standInMs);

console.log(JSON.stringify({ items, ...results }, null, 2));
await context.close();
