// The dashboard's views against the real program on a large generated account
// (a 40,000-item auction scan with two weeks of history) and the test cloud's
// Warcraft Logs answers: every tab shows its data, the auction list stays
// small in the page while it scrolls, exports parse back, and deleting a chat
// moves the selection on. Prints the figures a player would feel (search,
// scrolling, deals, opening each tab); none of them is asserted.
import fs from "node:fs";
import path from "node:path";
import { afterAll, beforeAll, describe, expect, inject, it } from "vitest";
import type { Page } from "playwright-core";
import { parseCSV } from "@/features/ahscanner/priceExport";
import { button, eventually, openBrowser, shootBothThemes, sidebar, walkToMainLayout } from "./support/browser";
import type { TestBrowser } from "./support/browser";
import { startDeveloperServer, writeInstallation } from "./support/installation";
import type { Program } from "./support/processes";
import { report } from "./support/measure";

const e2e = inject("e2e");

const SCAN_ITEMS = 40_000;
/** Scan items with names a spreadsheet export must quote. */
const AWKWARD_NAMES = ['Bag, "Traveler\'s" Large', "Primal Fire, Raw", 'The "Unbreakable" Shield'];
/** The one character the test cloud's Warcraft Logs knows. */
const WCL_CHARACTER = { name: "Velmoratest", realm: "Dreamscythe" };
const CHATS = ["Farming Primal Fire", "Karazhan prep", "Alchemy profits"];

interface Account {
  characters: Record<string, { name: string; realm: string }>;
  ahPrices?: { items: Record<string, { name: string }> };
}

/** The scan items of AWKWARD_NAMES, added at the top of the generated scan's item table. */
function addAwkwardItems(savedVariables: string, now: number): void {
  const day = (daysAgo: number) => new Date((now - daysAgo * 86400) * 1000).toISOString().slice(0, 10);
  // The last one sells far below its recent prices: a deal.
  const history = (i: number) =>
    i === AWKWARD_NAMES.length - 1
      ? [6, 5, 3, 1].map((d, k) => `["${day(d)}"] = ${400000 + k * 5000}`).join(", ")
      : `["${day(6)}"] = 160000, ["${day(1)}"] = 150000`;
  const text = fs.readFileSync(savedVariables, "utf8");
  const scan = text.indexOf('["ahPrices"]');
  const items = text.indexOf('["items"] = {', scan);
  if (scan < 0 || items < 0) throw new Error("the generated file has no auction scan");
  const lua = (s: string) => `"${s.replaceAll("\\", "\\\\").replaceAll('"', '\\"')}"`;
  const entries = AWKWARD_NAMES.map(
    (name, i) =>
      `[${990001 + i}] = { ["name"] = ${lua(name)}, ["category"] = "Container", ["quality"] = 3, ` +
      `["price"] = ${150000 + i * 1000}, ["lastUpdate"] = ${now - 3600}, ["source"] = "scan", ["needsEnrichment"] = false, ` +
      `["history"] = { ${history(i)} } },\n`,
  ).join("");
  const at = items + '["items"] = {'.length;
  fs.writeFileSync(savedVariables, `${text.slice(0, at)}\n${entries}${text.slice(at)}`);
}

const JSON_HEADERS = { "Content-Type": "application/json" };

const round1 = (ms: number) => Math.round(ms * 10) / 10;

function summary(values: number[]) {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q: number) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))] ?? 0;
  return {
    frames: values.length,
    meanMs: round1(values.reduce((s, v) => s + v, 0) / Math.max(1, values.length)),
    p50Ms: round1(at(0.5)),
    p95Ms: round1(at(0.95)),
    maxMs: round1(sorted.at(-1) ?? 0),
  };
}

/** Milliseconds from `act` until `done` holds in the page, checked every frame. */
async function timeUntil(page: Page, act: () => Promise<void>, done: string, timeoutMs = 60_000): Promise<number> {
  const started = await page.evaluate(() => performance.now());
  await act();
  const handle = await page.waitForFunction(
    ([condition, start]) => (new Function(condition as string)() ? performance.now() - (start as number) : false),
    [done, started] as const,
    { timeout: timeoutMs, polling: "raf" },
  );
  return round1((await handle.jsonValue()) as number);
}

const count = (text: string | null) => Number((text ?? "").replace(/[^\d]/g, ""));

describe.skipIf(!e2e)("the dashboard views on a large account", () => {
  const env = e2e!;
  const programs: Program[] = [];
  let browser: TestBrowser;
  let page: Page;
  let base = "";
  let pageURL = "";
  let account: Account;
  let scanCount = 0;
  const main = () => page.locator("main");
  const openTab = (id: string) => page.locator(`[data-tour="tab-${id}"]`).first().click();
  // Away from the sidebar, whose tooltips would cover the pictures.
  const restMouse = () => page.mouse.move(640, 790);
  const shoot = async (name: string) => {
    await restMouse();
    await shootBothThemes(page, env.artifacts, name);
  };
  const ahCount = () => page.locator('[data-testid="ah-count"]').textContent();

  beforeAll(async () => {
    const home = path.join(env.root, "dashboard-home");
    fs.mkdirSync(home);
    // Written a moment ago, so that the last week's market trends have data.
    const now = Math.floor(Date.now() / 1000);
    const file = writeInstallation(home, [
      "--size", "realistic", "--items", String(SCAN_ITEMS), "--days", "14", "--seed", "11", "--written-at", String(now),
    ]);
    addAwkwardItems(file, now);
    ({ devServerURL: base, pageURL } = await startDeveloperServer(home, path.join(env.artifacts, "dashboard-"), programs));

    account = (await (await fetch(`${base}/api/account-data`)).json()) as Account;
    scanCount = Object.values(account.ahPrices?.items ?? {}).filter((item) => item.name.trim() !== "").length;
    for (const [i, title] of CHATS.entries()) {
      const created = (await (
        await fetch(`${base}/api/chat-sessions`, { method: "POST", headers: JSON_HEADERS, body: JSON.stringify({ title }) })
      ).json()) as { id: string };
      for (const [role, content] of [
        ["user", `Question ${i + 1} about ${title}?`],
        ["assistant", `**Answer ${i + 1}** about ${title}.`],
      ])
        await fetch(`${base}/api/chat-messages`, {
          method: "POST",
          headers: JSON_HEADERS,
          body: JSON.stringify({ sessionId: created.id, role, content, provider: "rag" }),
        });
    }

    // The timings below test conditions given as text, evaluated in the page.
    browser = await openBrowser(env, "dashboard", { bypassCSP: true });
    page = browser.page;
    // No outside images or fonts: the run must not depend on the network.
    await browser.context.route(/^https?:\/\/(?!127\.0\.0\.1)/, (route) => route.abort());
    await page.goto(pageURL);
    await walkToMainLayout(page, env.artifacts, "dashboard");
    // The tour would cover the views in the pictures.
    const tour = page.locator(".driver-popover-close-btn");
    await page.waitForTimeout(1500);
    if (await tour.isVisible()) await tour.click();
  }, 240_000);

  afterAll(async () => {
    if (browser?.problems.length) {
      const outside = (p: string) => /https?:\/\/(?!127\.0\.0\.1)/.test(p);
      const own = browser.problems.filter((p) => !outside(p));
      if (own.length) console.log(`[e2e] dashboard page problems:\n  ${own.join("\n  ")}`);
    }
    await browser?.close();
    await Promise.all(programs.map((program) => program.stop()));
  });

  it("opens every tab with its data from the generated account", async () => {
    expect(scanCount, "the generated scan").toBeGreaterThanOrEqual(SCAN_ITEMS);
    const characterNames = Object.values(account.characters).map((c) => c.name);
    // What each view shows once its data is in (and no spinner is left).
    const tabs: [id: string, ready: string][] = [
      ["overview", "trending"],
      ["ahscanner", "Your scan:"],
      ["raidadvisor", "Sort:"],
      ["inventory", "items total"],
      ["history", "Gold History"],
      ["scanhistory", "items scanned"],
      ["chathistory", `${CHATS.length} chats`],
    ];
    const openTabMs: Record<string, number> = {};
    for (const [id, ready] of tabs) {
      openTabMs[id] = await timeUntil(
        page,
        () => openTab(id),
        `const main = document.querySelector("main");
         return !!main && main.innerText.includes(${JSON.stringify(ready)}) && !main.querySelector(".animate-spin");`,
      );
      if (id === "raidadvisor") await page.getByRole("tab", { name: "Search", exact: true }).click();
      await shoot(`dashboard-${id}`);
    }
    report(env.artifacts, "dashboard_open_tab_ms", openTabMs);

    await openTab("overview");
    await eventually(page, '"Your Account at a Glance"', () => main().getByText("Your Account at a Glance").isVisible());
    await page.locator('button[aria-controls="glance-gold"]').click();
    await eventually(page, "the Total Gold card listing a character", async () => {
      const text = await main().innerText();
      return characterNames.some((name) => text.includes(name));
    });

    await openTab("inventory");
    await eventually(page, "the inventory naming a character", async () => {
      const text = await main().innerText();
      return characterNames.some((name) => text.includes(name)) && /Bags \(\d+ unique\)/i.test(text);
    });

    await openTab("history");
    await eventually(page, "the gold history chart", () => main().locator(".recharts-surface").first().isVisible());
    expect(await main().innerText()).not.toContain("No gold history yet");

    await openTab("scanhistory");
    const scanDetailMs = await timeUntil(
      page,
      () => main().getByRole("button").filter({ hasText: "items scanned" }).first().click(),
      `return /items · Total:/.test(document.querySelector("main").innerText);`,
    );
    report(env.artifacts, "dashboard_scan_detail_ms", scanDetailMs);
    await shoot("dashboard-scanhistory-detail");
    await button(page, "View Trends").click();
    await eventually(page, "the market trends", async () => {
      const text = await main().innerText();
      return text.includes("Market Trends (7 Days)") && text.includes("Top Gainers") && !text.includes("Need at least 2 scans");
    });
  });

  it("keeps only a screenful of auction rows in the page while 40,000 items scroll", async () => {
    await openTab("ahscanner");
    await eventually(page, "the auction list", async () => count(await ahCount()) === scanCount);
    // The main thread's own work while scrolling, apart from waiting for a busy machine.
    const cdp = await page.context().newCDPSession(page);
    await cdp.send("Performance.enable");
    const work = async () => {
      const { metrics } = (await cdp.send("Performance.getMetrics")) as { metrics: { name: string; value: number }[] };
      const of = (name: string) => metrics.find((m) => m.name === name)?.value ?? 0;
      return { script: of("ScriptDuration"), layout: of("LayoutDuration"), style: of("RecalcStyleDuration"), task: of("TaskDuration") };
    };
    const before = await work();
    const scroll = await page.evaluate(async () => {
      const scroller = document.querySelector<HTMLElement>('[role="rowgroup"][aria-label="Auction items"]')!;
      const rows: number[] = [];
      const frames: number[] = [];
      let last = performance.now();
      const end = last + 3000;
      while (performance.now() < end) {
        await new Promise((r) => requestAnimationFrame(r));
        const now = performance.now();
        frames.push(now - last);
        last = now;
        scroller.scrollTop += 240; // five rows a frame: a fast wheel
        rows.push(scroller.querySelectorAll('[role="row"]').length);
      }
      // To the very end, as the End key would.
      scroller.scrollTop = scroller.scrollHeight;
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      const lastIndex = Math.max(
        ...[...scroller.querySelectorAll('[role="row"]')].map((row) => Number(row.getAttribute("aria-rowindex"))),
      );
      rows.push(scroller.querySelectorAll('[role="row"]').length);
      return { rows, frames: frames.slice(1), lastIndex, height: scroller.scrollHeight };
    });
    const after = await work();
    await cdp.detach();
    const seconds = (key: keyof typeof after) => `${Math.round((after[key] - before[key]) * 1000)} ms`;
    report(env.artifacts, "dashboard_ah_scroll", {
      items: scanCount,
      mainThreadWork: { task: seconds("task"), script: seconds("script"), layout: seconds("layout"), style: seconds("style") },
      rowsInDom: { min: Math.min(...scroll.rows), max: Math.max(...scroll.rows) },
      frameTimes: summary(scroll.frames),
      listHeightPx: scroll.height,
    });
    expect(Math.max(...scroll.rows), "rows in the page at once").toBeLessThanOrEqual(60);
    expect(Math.min(...scroll.rows), "rows shown while scrolling").toBeGreaterThan(0);
    expect(scroll.lastIndex, "the last row is reachable").toBe(scanCount + 1);
    await shoot("dashboard-ahscanner-scrolled");
  });

  it("filters the list after typing and computes the deals over the whole scan", async () => {
    const search = page.getByRole("searchbox", { name: "Search items" });
    const names = Object.values(account.ahPrices!.items).map((item) => item.name.toLowerCase()).filter((n) => n.trim());
    const matching = (text: string) => names.filter((n) => n.includes(text)).length;
    const word = names.find((n) => /^[a-z]{6,}/.test(n))!.split(/[^a-z]/)[0]!;
    const keystrokes: { typed: string; ms: number; items: number }[] = [];
    // Each measured key changes what matches, so the list has something to show for it.
    const typings = [word.slice(0, 2), word.slice(0, 4), word].filter(
      (typed) => matching(typed) !== matching(typed.slice(0, -1)),
    );
    for (const typed of typings) {
      await search.fill(typed.slice(0, -1));
      await eventually(page, `the list for "${typed.slice(0, -1)}"`, async () => count(await ahCount()) === matching(typed.slice(0, -1)));
      const ms = await timeUntil(
        page,
        () => search.press(typed.at(-1)!),
        `return Number(document.querySelector('[data-testid="ah-count"]')?.textContent.replace(/[^\\d]/g, "")) === ${matching(typed)};`,
        10_000,
      );
      keystrokes.push({ typed, ms, items: count(await ahCount()) });
    }
    report(env.artifacts, "dashboard_ah_keystroke_to_list_ms", keystrokes);
    expect(keystrokes.length).toBeGreaterThan(0);
    await search.fill("");
    await eventually(page, "the whole list back", async () => count(await ahCount()) === scanCount);

    const dealsMs = await timeUntil(
      page,
      () => page.getByRole("tab", { name: "Deals" }).click(),
      `return !!document.querySelector('[role="grid"][aria-label="Deals"] [role="row"]') ||
              document.querySelector("main").innerText.includes("No item is well below its recent price right now");`,
    );
    const deals = count(await ahCount());
    report(env.artifacts, "dashboard_deals", { items: scanCount, deals, ms: dealsMs });
    expect(deals, "the item sold far below its recent prices").toBeGreaterThan(0);
    await eventually(page, "the deal in the list", () =>
      page.locator('[role="grid"][aria-label="Deals"]').getByText(AWKWARD_NAMES.at(-1)!).first().isVisible(),
    );
    await shoot("dashboard-ahscanner-deals");
    await page.getByRole("tab", { name: "Market", exact: true }).click();
  });

  it("exports the current list as CSV and JSON that parse back", async () => {
    const search = page.getByRole("searchbox", { name: "Search items" });
    const exportAs = async (label: RegExp) => {
      await button(page, "Export list").click();
      const [download] = await Promise.all([page.waitForEvent("download"), page.getByRole("menuitem", { name: label }).click()]);
      const file = await download.path();
      return { name: download.suggestedFilename(), text: fs.readFileSync(file!, "utf8") };
    };

    // The whole scan.
    await search.fill("");
    await eventually(page, "the market list", async () => count(await ahCount()) === scanCount);
    const all = await exportAs(/CSV/);
    expect(all.name).toMatch(/^ah-prices-.*\.csv$/);
    const table = parseCSV(all.text);
    expect(table[0]).toEqual(["Item ID", "Name", "Category", "Price (copper)", "7D Change %", "Signal"]);
    expect(table.length - 1).toBe(scanCount);
    for (const name of AWKWARD_NAMES) expect(table.some((row) => row[1] === name), name).toBe(true);

    // A searched list: only what is shown.
    await search.fill(", ");
    await eventually(page, "the search for names with commas", async () => count(await ahCount()) < scanCount);
    const shown = count(await ahCount());
    const csv = parseCSV((await exportAs(/CSV/)).text);
    expect(csv.length - 1).toBe(shown);
    const json = await exportAs(/JSON/);
    expect(json.name).toMatch(/^ah-prices-.*\.json$/);
    const records = JSON.parse(json.text) as { itemId: number; name: string; price: number }[];
    expect(records.length).toBe(shown);
    expect(records.map((r) => r.name).sort()).toEqual(csv.slice(1).map((row) => row[1]).sort());
    const bag = records.find((r) => r.name === AWKWARD_NAMES[0]);
    expect(bag, "the item with commas and quotes").toMatchObject({ itemId: 990001, price: 150000 });
    await search.fill("");
  });

  it("shows a character's parses, an encounter and a fight from the test cloud", async () => {
    await openTab("raidadvisor");
    await page.getByRole("tab", { name: "Search", exact: true }).click();
    await main().getByLabel("Character Name").fill(WCL_CHARACTER.name);
    await main().getByLabel("Realm").fill(WCL_CHARACTER.realm);
    const parsesMs = await timeUntil(
      page,
      () => main().getByRole("button", { name: "Search", exact: true }).click(),
      `return document.querySelector("main").innerText.includes("parses across");`,
    );
    const text = await main().innerText();
    expect(text).toContain("Karazhan");
    expect(text).toContain("Attumen the Huntsman");
    expect(text).toMatch(/3 parses across 2 zones/);
    await shoot("dashboard-raidadvisor-parses");

    await main().getByText("Attumen the Huntsman").first().click();
    // Headings are upper-cased by style, and innerText reads them so.
    await eventually(page, "the encounter's kills", async () => (await main().innerText()).toLowerCase().includes("all kills (3)"));
    await shoot("dashboard-raidadvisor-encounter");
    await main().locator("tbody tr").first().click();
    await eventually(page, "the fight analysis", async () => {
      const shown = await main().innerText();
      return shown.toLowerCase().includes("damage done") && shown.includes("Quickblade");
    });
    await shoot("dashboard-raidadvisor-fight");
    report(env.artifacts, "dashboard_raid_parses_ms", parsesMs);
  });

  it("selects the next chat when the selected one is deleted, and continues a chat in the advisor", async () => {
    await openTab("chathistory");
    const chats = main().getByRole("list", { name: "Chats" });
    await eventually(page, "the stored chats", async () => (await chats.getByRole("listitem").count()) === CHATS.length);
    const titles = await chats.locator("li > button:first-child").allInnerTexts();
    const order = titles.map((t) => CHATS.find((c) => t.includes(c))!);
    const current = chats.locator('button[aria-current="true"]');
    expect(await current.innerText()).toContain(order[0]);
    await eventually(page, "the first chat's answer", () => main().getByText(`Answer ${CHATS.indexOf(order[0]!) + 1}`).isVisible());

    await chats.getByRole("button", { name: "Delete chat" }).first().click();
    await eventually(page, "two chats left", async () => (await chats.getByRole("listitem").count()) === CHATS.length - 1);
    await eventually(page, `"${order[1]}" selected`, async () => (await current.innerText()).includes(order[1]!));
    await eventually(page, "its messages", () => main().getByText(`Question ${CHATS.indexOf(order[1]!) + 1} about`).isVisible());
    const stored = (await (await fetch(`${base}/api/chat-sessions`)).json()) as { title: string }[];
    expect(stored.map((s) => s.title).sort()).toEqual([order[1], order[2]].sort());
    await shoot("dashboard-chathistory-after-delete");

    const advisorMs = await timeUntil(
      page,
      () => button(page, "Continue").click(),
      `return document.querySelector("main").innerText.includes("Gold Making Advisor");`,
    );
    await eventually(page, "the continued chat in the advisor", () =>
      main().getByText(`Answer ${CHATS.indexOf(order[1]!) + 1}`).first().isVisible(),
    );
    report(env.artifacts, "dashboard_open_tab_ms_advisor", advisorMs);
    await shoot("dashboard-advisor");
    expect(await sidebar(page).isVisible()).toBe(true);
  });
});
