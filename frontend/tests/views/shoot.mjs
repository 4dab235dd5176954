// Screenshots of dashboard tabs at 1280×800 in both themes, for looking at.
// Usage: node tests/views/shoot.mjs <page URL> <out dir> <tab,tab,...> [init script]
// The init script, when given, runs before the page (e.g. a stand-in window bridge).
import { chromium } from "playwright-core";
import { mkdtempSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

const [url, out, tabList, initFile] = process.argv.slice(2);
const tabs = (tabList ?? "overview").split(",");
const themes = (process.env.THEMES ?? "dark,light").split(",");

const ARGS = ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"];

{
  for (const theme of themes) {
    const context = await chromium.launchPersistentContext(mkdtempSync(join(tmpdir(), "velmora-shot-")), {
      executablePath: "/usr/bin/chromium",
      args: ARGS,
      viewport: { width: 1280, height: 800 },
    });
    await context.addInitScript((theme) => {
      localStorage.setItem("velmora-theme", theme);
      localStorage.setItem("velmora-onboarding", JSON.stringify({ hasCompletedWelcome: true, hasCompletedTour: true }));
    }, theme);
    if (process.env.ITEMS) await context.addInitScript(`window.__VELMORA_ITEMS__ = ${Number(process.env.ITEMS)};`);
    if (initFile) await context.addInitScript({ content: readFileSync(initFile, "utf8") });
    // Outside images (Wowhead icons) are not fetched.
    await context.route(/^https?:\/\/([^/]*\.)?(zamimg|wowhead)\.com\//, (route) => route.abort());
    const page = await context.newPage();
    page.on("pageerror", (e) => console.error("page error:", e.message));
    page.on("console", (m) => m.type() === "error" && console.error("console:", m.text()));
    await page.goto(url);
    await page.waitForSelector('[data-tour="sidebar"]', { timeout: 20000 });
    for (const tab of tabs) {
      const [id, action] = tab.split(":");
      const button = page.locator(`[data-tour="tab-${id}"]`);
      if (await button.count()) await button.first().click();
      await page.waitForTimeout(1200);
      // Named steps after opening the tab, e.g. "ahscanner:deals" or "overview:card2".
      const steps = {
        first: ['[role="row"][aria-rowindex="2"]'],
        deals: ['role=tab[name="Deals"]', '[role="row"][aria-rowindex="2"]'],
        encounter: ["main ul button >> nth=0"],
        fight: ["main ul button >> nth=0", "main tbody tr >> nth=0"],
        card1: ['button[aria-controls="glance-gold"]'],
        card2: ['button[aria-controls="glance-movers"]'],
        card3: ['button[aria-controls="glance-inventory"]'],
        card4: ['button[aria-controls="glance-cooldowns"]'],
        advisor: ["text=New Chat"],
        trends: ["text=View Trends"],
        scan: ["main aside ul button >> nth=0"],
        search: ["role=tab[name=\"Search\"]"],
        filter: ["role=tab[name=\"Filter\"]"],
      }[action] ?? [];
      for (const selector of steps) {
        await page.locator(selector).first().click().catch((e) => console.error("step failed:", selector, e.message));
        await page.waitForTimeout(900);
      }
      await page.screenshot({ path: join(out, `${tab.replace(":", "-")}-${theme}.png`) });
    }
    await context.close();
  }
}
