// The page against the real program (`velmora --dev-server`) on a generated
// installation with the test cloud: one player's first run, then settings,
// the theme and an advisor question in the same browser. The tests run in
// order and build on each other, as a player's session would.
import { afterAll, beforeAll, describe, expect, inject, it } from "vitest";
import type { Page, Request } from "playwright-core";
import {
  button,
  cspViolations,
  eventually,
  openBrowser,
  servedPolicy,
  shootBothThemes,
  sidebar,
  walkToMainLayout,
} from "./support/browser";
import type { TestBrowser } from "./support/browser";
import {
  LONG_TASK_OBSERVER,
  busiestFunctions,
  initialDownload,
  kilobytes,
  longTasks,
  report,
  scriptsAndStylesLoaded,
} from "./support/measure";

const e2e = inject("e2e");

const TABS = [
  "Overview",
  "AH Scanner",
  "Gear Advisor",
  "Game Plan",
  "Raid Advisor",
  "Item Browser",
  "Inventory",
  "Gold History",
  "Scan History",
  "Chat History",
];

interface Character {
  name: string;
  realm: string;
}

describe.skipIf(!e2e)("the page against velmora --dev-server", () => {
  const env = e2e!;
  let browser: TestBrowser;
  let page: Page;
  let characters: Character[] = [];
  const isDark = () => page.evaluate(() => document.documentElement.classList.contains("dark"));

  beforeAll(async () => {
    browser = await openBrowser(env, "developer-server");
    page = browser.page;
    await page.addInitScript(LONG_TASK_OBSERVER);
    const account = (await (await fetch(`${env.devServerURL}/api/account-data`)).json()) as {
      characters: Record<string, Character>;
    };
    characters = Object.values(account.characters);
  });

  afterAll(async () => {
    if (browser?.problems.length) console.log(`[e2e] page problems:\n  ${browser.problems.join("\n  ")}`);
    await browser?.close();
  });

  it("leads a first run through set-up, the welcome and the tour to the main layout", async () => {
    expect(characters.length, "the generated installation has characters").toBeGreaterThan(0);
    // The program finds the generated game and signs in anonymously on its own,
    // so the page would go straight to the welcome. For these two answers it
    // plays a player whose game was not found and who never signed in; set-up
    // then finds the game through the program's own operations.
    const notFound = "**/api/call/GetWoWPath";
    const signedOut = "**/api/call/GetAuthState";
    await page.route(notFound, (route) => route.fulfill({ json: "" }));
    await page.route(signedOut, (route) => route.fulfill({ json: { isAuthenticated: false } }));
    await page.goto(env.pageURL);
    const walk = await walkToMainLayout(page, env.artifacts, "developer-server");
    await page.unroute(notFound);
    await page.unroute(signedOut);
    expect(walk.screens, "a first run passes sign-in, set-up and the welcome").toEqual(["sign-in", "set-up", "welcome"]);

    const startUp = await longTasks(page);
    report(env.artifacts, "chromium_first_run_long_tasks", startUp && { ...startUp, tasks: startUp.tasks.slice(0, 20) });

    // The tour starts a moment after the main layout, on the sidebar.
    const popover = page.locator(".driver-popover");
    await eventually(page, "the guided tour's popover (.driver-popover)", () => popover.isVisible(), 10_000);
    await eventually(page, 'the tour\'s first step "Navigation"', async () =>
      (await popover.locator(".driver-popover-title").innerText()).trim() === "Navigation",
    );
    await shootBothThemes(page, env.artifacts, "developer-server-4-tour");
    await popover.locator(".driver-popover-close-btn").click();
    await eventually(page, "the tour to close", async () => !(await popover.isVisible()));

    await eventually(page, "the sidebar ([data-tour=sidebar])", () => sidebar(page).isVisible());
    for (const tab of TABS)
      await eventually(page, `the sidebar's "${tab}" tab button`, async () => (await button(page, tab).count()) > 0);
    await eventually(page, "the header (<header>) to name a character and its realm", async () => {
      const text = await page.locator("header").first().innerText();
      return characters.some((c) => text.includes(c.name) && text.includes(c.realm));
    });
    await shootBothThemes(page, env.artifacts, "developer-server-5-main-layout");
  });

  it("opens the settings with the free providers and closes them with Escape", async () => {
    await button(page, "Settings").first().click();
    const dialog = page.getByRole("dialog");
    await eventually(page, "the settings dialog (role dialog)", () => dialog.isVisible());
    await eventually(page, 'the settings\' "AI Provider (Free)"', () =>
      dialog.getByText("AI Provider (Free)", { exact: true }).isVisible(),
    );
    await shootBothThemes(page, env.artifacts, "developer-server-6-settings");
    await page.keyboard.press("Escape");
    await eventually(page, "Escape to close the settings", async () => !(await dialog.isVisible()));
  });

  it("keeps the light theme across a reload", async () => {
    expect(await isDark(), "the page starts dark").toBe(true);
    await page.getByRole("button", { name: "Switch to light mode" }).first().click();
    await eventually(page, 'the "dark" class to leave <html>', async () => !(await isDark()));
    await page.reload();
    await eventually(page, "the main layout after the reload", () => sidebar(page).isVisible(), 30_000);
    expect(await isDark(), "still light after the reload").toBe(false);
    expect(await page.evaluate(() => localStorage.getItem("velmora-theme"))).toBe("light");

    // Back to dark for the rest of the session.
    await page.getByRole("button", { name: "Switch to dark mode" }).first().click();
    await eventually(page, 'the "dark" class back on <html>', isDark);
  });

  it("answers a question typed in the Overview with the cloud's answer", async () => {
    await button(page, "Overview").first().click();
    const input = page.locator("main").getByRole("textbox").first();
    await eventually(page, "a chat input (a textbox inside <main>) on the Overview", () => input.isVisible());
    const question = "What should I farm for gold this week?";
    await input.fill(question);
    await input.press("Enter");
    await eventually(page, `the test cloud's answer "${env.answer}"`, () => page.getByText(env.answer).first().isVisible(), 60_000);
    await eventually(page, "the question in the conversation", () => page.getByText(question).first().isVisible());
    await shootBothThemes(page, env.artifacts, "developer-server-7-chat");
  });

  it("reports the start-up figures: initial download and long tasks", async () => {
    const download = await initialDownload(env.devServerURL);
    report(env.artifacts, "initial_download", {
      gzip: kilobytes(download.gzipBytes),
      raw: kilobytes(download.bytes),
      files: download.files.map((file) => `${file.path} ${kilobytes(file.gzipBytes)} gzip`),
    });
    expect(download.files.length, "index.html loads scripts").toBeGreaterThan(0);

    // The start of a player who has been here before: straight to the main layout.
    const reloadToMainLayout = async () => {
      await page.reload();
      const shown = await page.waitForFunction(
        () => document.querySelector('[data-tour="sidebar"]') && Math.round(performance.now()),
        undefined,
        { timeout: 30_000, polling: "raf" },
      );
      const shownAfterMs = await shown.jsonValue();
      await page.waitForTimeout(1500);
      return shownAfterMs;
    };
    const calls: { path: string; startedAt: number; tookMs: number }[] = [];
    const timeCall = (request: Request) => {
      const path = new URL(request.url()).pathname;
      const timing = request.timing();
      if (path.startsWith("/api/") && path !== "/api/page-events")
        calls.push({ path, startedAt: timing.startTime, tookMs: Math.round(timing.responseEnd) });
    };
    page.on("requestfinished", timeCall);
    const mainLayoutShownAfterMs = await reloadToMainLayout();
    page.off("requestfinished", timeCall);
    const origin = await page.evaluate(() => performance.timeOrigin);
    report(env.artifacts, "chromium_start_up", { mainLayoutShownAfterMs, longTasks: await longTasks(page) });
    report(
      env.artifacts,
      "chromium_start_up_calls",
      calls
        .sort((a, b) => a.startedAt - b.startedAt)
        .map((call) => `${call.path} at ${Math.round(call.startedAt - origin)} ms took ${call.tookMs} ms`),
    );
    report(env.artifacts, "chromium_scripts_and_styles_loaded", await scriptsAndStylesLoaded(page));

    // Once more under the profiler, which slows the page down, for where the time goes.
    const busiest = await busiestFunctions(page, async () => {
      await reloadToMainLayout();
    });
    report(env.artifacts, "chromium_start_up_busiest_functions", busiest);
  });

  it("ran every view above under the page's Content-Security-Policy without a refusal", async () => {
    const policy = await servedPolicy(page, `${env.devServerURL}/`);
    expect(policy).toContain("default-src 'self'");
    expect(policy).toContain("frame-ancestors 'none'");
    expect(await cspViolations(page)).toEqual([]);
  });
});
