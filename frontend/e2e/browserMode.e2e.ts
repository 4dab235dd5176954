// The page as a player without the window sees it: `velmora --browser` opens
// it in the default browser (here a script that hands the address to the
// test's Chromium), through a launcher file that carries this run's key.
// The same page reaches the main views, and nothing reaches the operations
// without the key.
import fs from "node:fs";
import path from "node:path";
import { afterAll, beforeAll, describe, expect, inject, it } from "vitest";
import type { Page } from "playwright-core";
import { button, cspViolations, eventually, openBrowser, shootBothThemes, sidebar, walkToMainLayout } from "./support/browser";
import type { TestBrowser } from "./support/browser";
import { startBrowserMode, writeInstallation } from "./support/installation";
import type { RunningBrowserMode } from "./support/installation";
import type { Program } from "./support/processes";

const e2e = inject("e2e");

const VIEWS = ["Overview", "AH Scanner", "Gear Advisor", "Inventory", "Gold History", "Chat History"];

describe.skipIf(!e2e)("the page in the browser, served by velmora --browser", () => {
  const env = e2e!;
  const programs: Program[] = [];
  let browser: TestBrowser;
  let page: Page;
  let running: RunningBrowserMode;

  beforeAll(async () => {
    const home = path.join(env.root, "browser-mode-home");
    fs.mkdirSync(home);
    writeInstallation(home, ["--size", "small", "--seed", "11"]);
    running = await startBrowserMode(home, path.join(env.artifacts, "browser-mode-"), programs);
    browser = await openBrowser(env, "browser-mode");
    page = browser.page;
    await browser.context.route(/^https?:\/\/(?!127\.0\.0\.1)/, (route) => route.abort());
  }, 240_000);

  afterAll(async () => {
    if (browser?.problems.length) console.log(`[e2e] page problems:\n  ${browser.problems.join("\n  ")}`);
    await browser?.close();
    await Promise.all(programs.map((program) => program.stop()));
  });

  it("opens from the launcher the program gave the browser, and keeps the key out of the address", async () => {
    expect(running.launcherURL).toMatch(/^file:\/\/.*open-velmora\.html$/);
    await page.goto(running.launcherURL);
    await eventually(page, "the page on the program's loopback address", async () => page.url().startsWith(running.origin), 30_000);
    await walkToMainLayout(page, env.artifacts, "browser-mode");
    // The first run's guided tour starts a moment later; close it so that the views show whole.
    const popover = page.locator(".driver-popover");
    await eventually(page, "the guided tour's popover (.driver-popover)", () => popover.isVisible(), 10_000);
    await popover.locator(".driver-popover-close-btn").click();
    await eventually(page, "the tour to close", async () => !(await popover.isVisible()));
    expect(page.url()).not.toContain("velmora-secret");
    expect(page.url()).not.toContain(running.secret);
  });

  it("shows the main views in both themes", async () => {
    for (const view of VIEWS) {
      await button(page, view).first().click();
      await eventually(page, `the "${view}" view to settle`, async () => (await page.locator("main").innerText()).trim().length > 0);
      await page.waitForTimeout(400);
      await shootBothThemes(page, env.artifacts, `browser-mode-${view.toLowerCase().replaceAll(" ", "-")}`);
    }
    expect(await cspViolations(page)).toEqual([]);
  });

  it("keeps working after a reload, from the key kept for the tab", async () => {
    await page.reload();
    await eventually(page, "the main layout after the reload", () => sidebar(page).isVisible(), 30_000);
  });

  it("answers 401 to a call or an event stream without the key", async () => {
    for (const [path, init] of [
      ["/api/call/GetAuthToken", { method: "POST", body: "[]" }],
      ["/api/call/GetAccountData", { method: "POST", body: "[]", headers: { "X-Velmora-Secret": "0".repeat(64) } }],
      ["/api/page-events", {}],
    ] as const) {
      const response = await fetch(`${running.origin}${path}`, init);
      expect(response.status, path).toBe(401);
    }
    const answered = await fetch(`${running.origin}/api/call/GetAppVersion`, {
      method: "POST",
      body: "[]",
      headers: { "X-Velmora-Secret": running.secret },
    });
    expect(answered.status).toBe(200);
  });

  it("ends the program when the page asks it to quit", async () => {
    await page.locator("body").press("Control+q");
    await eventually(page, "velmora --browser to end", async () => running.program.child.exitCode !== null, 20_000);
    expect(running.program.child.exitCode).toBe(0);
  });
});
