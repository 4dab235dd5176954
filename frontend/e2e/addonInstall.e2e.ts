// A new player's first minute against the real program: the game is found but
// holds neither the add-on nor any saved data. Set-up installs the add-on
// into the game, the player plays a session (the simulated game writes what
// the add-on saves), and Velmora opens on that data with no add-on banner.
import fs from "node:fs";
import path from "node:path";
import { afterAll, beforeAll, describe, expect, inject, it } from "vitest";
import type { Page } from "playwright-core";
import { button, cspViolations, eventually, openBrowser, servedPolicy, shootBothThemes, sidebar, walkToMainLayout } from "./support/browser";
import type { TestBrowser } from "./support/browser";
import { ADDON_DIR } from "./support/environment";
import { gameFolder, playSimulatedSession, startDeveloperServer, writeBareInstallation } from "./support/installation";
import type { Program } from "./support/processes";

const e2e = inject("e2e");

/** Every file of a folder, by its path inside it. */
function filesUnder(folder: string): Map<string, string> {
  const files = new Map<string, string>();
  for (const entry of fs.readdirSync(folder, { recursive: true, withFileTypes: true })) {
    if (!entry.isFile()) continue;
    const full = path.join(entry.parentPath, entry.name);
    files.set(path.relative(folder, full), fs.readFileSync(full, "utf8"));
  }
  return files;
}

describe.skipIf(!e2e)("installing the add-on from set-up", () => {
  const env = e2e!;
  const programs: Program[] = [];
  let browser: TestBrowser;
  let page: Page;
  let home = "";
  let base = "";
  let pageURL = "";
  const installed = () => path.join(gameFolder(home), "Interface", "AddOns", "VelmoraCompanion");
  const addonBanner = () => page.getByRole("status").filter({ hasText: /WoW addon not detected|Addon update available/ });

  beforeAll(async () => {
    home = path.join(env.root, "addon-home");
    fs.mkdirSync(home);
    writeBareInstallation(home);
    ({ devServerURL: base, pageURL } = await startDeveloperServer(home, path.join(env.artifacts, "addon-"), programs));
    browser = await openBrowser(env, "addon");
    page = browser.page;
    await browser.context.route(/^https?:\/\/(?!127\.0\.0\.1)/, (route) => route.abort());
    await page.goto(pageURL);
  }, 240_000);

  afterAll(async () => {
    if (browser?.problems.length) console.log(`[e2e] page problems:\n  ${browser.problems.join("\n  ")}`);
    await browser?.close();
    await Promise.all(programs.map((program) => program.stop()));
  });

  it("offers the install on the add-on step and puts the add-on into the game", async () => {
    await eventually(
      page,
      "the add-on step",
      async () => {
        if (await button(page, "Continue without signing in").isVisible()) await button(page, "Continue without signing in").click();
        return page.getByRole("heading", { name: "Addon Setup Required" }).isVisible();
      },
      60_000,
    );
    await eventually(page, "the install button", () => button(page, "Install Addon").isVisible());
    await shootBothThemes(page, env.artifacts, "addon-1-setup-step");
    expect(fs.existsSync(installed())).toBe(false);

    await button(page, "Install Addon").click();
    await eventually(page, "the confirmation", () => page.getByText("Addon installed", { exact: true }).isVisible());
    expect(await page.getByText("If WoW is running, type /reload to load it.").isVisible()).toBe(true);
    await shootBothThemes(page, env.artifacts, "addon-2-installed");

    expect(filesUnder(installed())).toEqual(filesUnder(path.join(ADDON_DIR, "VelmoraCompanion")));
    expect(fs.readdirSync(path.dirname(installed()))).toEqual(["VelmoraCompanion"]);
  });

  it("reads the session the add-on saved and opens without the add-on banner", async () => {
    playSimulatedSession(home);
    await button(page, "Check Again").click();
    await eventually(page, "set-up ready", () => page.getByText("Ready to Go!", { exact: true }).isVisible());
    const walk = await walkToMainLayout(page, env.artifacts, "addon");
    expect(walk.screens).toEqual(["set-up", "welcome"]);
    const tour = page.locator(".driver-popover-close-btn");
    await page.waitForTimeout(1500);
    if (await tour.isVisible()) await tour.click();
    expect(await sidebar(page).isVisible()).toBe(true);
    await eventually(page, "the simulated characters", () => page.getByText("Caelindra").first().isVisible());
    await page.waitForTimeout(500);
    expect(await addonBanner().count()).toBe(0);
    await shootBothThemes(page, env.artifacts, "addon-3-main-layout");
  });

  it("ran the whole way under the page's Content-Security-Policy without a refusal", async () => {
    expect(await servedPolicy(page, `${base}/`)).toContain("default-src 'self'");
    expect(await cspViolations(page)).toEqual([]);
  });
});
