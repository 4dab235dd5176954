// Debian's Chromium under playwright-core: headless, a fresh profile per
// browser, a 1280×800 window; screenshots of each screen in both themes.
import fs from "node:fs";
import path from "node:path";
import { chromium } from "playwright-core";
import type { BrowserContext, Locator, Page } from "playwright-core";
import { CHROMIUM } from "./environment";
import type { E2EContext } from "./environment";

export const VIEWPORT = { width: 1280, height: 800 };

export interface TestBrowser {
  context: BrowserContext;
  page: Page;
  /** Page errors and console errors, for the failure message. */
  problems: string[];
  close(): Promise<void>;
}

export interface BrowserOptions {
  /** For tests that evaluate their own code in the page as text, which the page's policy refuses. */
  bypassCSP?: boolean;
}

export async function openBrowser(e2e: E2EContext, profileName: string, options: BrowserOptions = {}): Promise<TestBrowser> {
  const profile = fs.mkdtempSync(path.join(e2e.root, `chromium-${profileName}-`));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
    viewport: VIEWPORT,
    bypassCSP: options.bypassCSP ?? false,
    // Same-zone clock and language for every run.
    locale: "en-US",
    timezoneId: "UTC",
  });
  // Every page of the context notes what its Content-Security-Policy refused.
  await context.addInitScript(() => {
    const seen: string[] = [];
    (window as unknown as { __cspViolations: string[] }).__cspViolations = seen;
    document.addEventListener("securitypolicyviolation", (event) =>
      seen.push(`${event.effectiveDirective} refused ${event.blockedURI || "(inline)"}`),
    );
  });
  const page = context.pages()[0] ?? (await context.newPage());
  const problems: string[] = [];
  page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
  page.on("console", (message) => {
    if (message.type() === "error") problems.push(`console error: ${message.text()}`);
  });
  page.on("response", (response) => {
    if (response.status() >= 400) problems.push(`${response.status()} ${response.url()}`);
  });
  page.on("requestfailed", (request) => problems.push(`failed ${request.url()}: ${request.failure()?.errorText}`));
  return {
    context,
    page,
    problems,
    close: () => context.close(),
  };
}

/**
 * Saves the page as `<name>-dark.png` and `<name>-light.png`. The theme class
 * is switched directly for the second picture and put back, so the page's own
 * stored choice is left alone.
 */
export async function shootBothThemes(page: Page, artifacts: string, name: string): Promise<void> {
  const dark = await page.evaluate(() => document.documentElement.classList.contains("dark"));
  const first = dark ? "dark" : "light";
  const second = dark ? "light" : "dark";
  await page.screenshot({ path: path.join(artifacts, `${name}-${first}.png`) });
  await page.evaluate((on) => document.documentElement.classList.toggle("dark", on), !dark);
  // Let transitions on colours settle before the picture.
  await page.waitForTimeout(250);
  await page.screenshot({ path: path.join(artifacts, `${name}-${second}.png`) });
  await page.evaluate((on) => document.documentElement.classList.toggle("dark", on), dark);
  await page.waitForTimeout(100);
}

/** What the page's Content-Security-Policy refused since it loaded. */
export function cspViolations(page: Page): Promise<string[]> {
  return page.evaluate(() => (window as unknown as { __cspViolations?: string[] }).__cspViolations ?? []);
}

/** The policy the page's own document was served with, from its response headers. */
export async function servedPolicy(page: Page, url: string): Promise<string> {
  const response = await page.request.get(url);
  return response.headers()["content-security-policy"] ?? "";
}

export function button(page: Page, name: string): Locator {
  return page.getByRole("button", { name, exact: true });
}

/** The element the tour anchors its first step to; present only on the main layout. */
export function sidebar(page: Page): Locator {
  return page.locator('[data-tour="sidebar"]');
}

/** A short description of what the page shows, for failure messages. */
export async function pageText(page: Page): Promise<string> {
  const text = await page.evaluate(() => document.body.innerText).catch(() => "(no page)");
  return text.replace(/\s+/g, " ").trim().slice(0, 800);
}

export interface Walk {
  /** The screens passed on the way, in order: "sign-in", "set-up", "welcome". */
  screens: string[];
}

/**
 * From whatever the page shows after loading to the main layout: signs in
 * later, completes set-up when it asks, and leaves the welcome with "Get
 * Started". Takes both-theme screenshots of each screen it passes.
 */
export async function walkToMainLayout(page: Page, artifacts: string, prefix: string, timeoutMs = 60_000): Promise<Walk> {
  const screens = [
    { name: "sign-in", marker: button(page, "Continue without signing in"), press: button(page, "Continue without signing in") },
    { name: "set-up", marker: page.getByText("Ready to Go!", { exact: true }), press: button(page, "Launch Velmora") },
    { name: "welcome", marker: page.getByText("Welcome to Velmora!", { exact: true }), press: button(page, "Get Started") },
  ];
  const walk: Walk = { screens: [] };
  const pressedAt = new Map<string, number>();
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    if (await sidebar(page).isVisible()) return walk;
    for (const screen of screens) {
      if (!(await screen.marker.first().isVisible())) continue;
      const last = pressedAt.get(screen.name);
      // A screen still shown a while after its button was pressed gets pressed again.
      if (last !== undefined && Date.now() - last < 2000) continue;
      if (last === undefined) {
        walk.screens.push(screen.name);
        await shootBothThemes(page, artifacts, `${prefix}-${walk.screens.length}-${screen.name}`);
      }
      pressedAt.set(screen.name, Date.now());
      await screen.press.click({ timeout: 5000 }).catch(() => undefined);
    }
    await page.waitForTimeout(100);
  }
  throw new Error(`the main layout did not appear (screens passed: ${walk.screens.join(", ") || "none"}); the page shows: ${await pageText(page)}`);
}

/**
 * Waits until `check` holds; fails naming what was awaited and what the page
 * shows instead, so that a screen that has not landed yet says what it lacks.
 */
export async function eventually(
  page: Page,
  what: string,
  check: () => Promise<boolean>,
  timeoutMs = 15_000,
): Promise<void> {
  const end = Date.now() + timeoutMs;
  for (;;) {
    if (await check().catch(() => false)) return;
    if (Date.now() > end) throw new Error(`waited ${timeoutMs} ms for ${what}; the page shows: ${await pageText(page)}`);
    await page.waitForTimeout(100);
  }
}
