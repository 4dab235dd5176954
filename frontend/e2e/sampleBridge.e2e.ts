// The built page opened from a plain static server with no program behind it:
// it falls back to its sample data and shows the sample character.
import { afterAll, beforeAll, describe, expect, inject, it } from "vitest";
import { eventually, openBrowser, shootBothThemes, walkToMainLayout } from "./support/browser";
import type { TestBrowser } from "./support/browser";
import { createSampleBridge } from "@/bridge/sample";

const e2e = inject("e2e");

describe.skipIf(!e2e)("the page without a program (sample bridge)", () => {
  const env = e2e!;
  let browser: TestBrowser;

  beforeAll(async () => {
    browser = await openBrowser(env, "sample");
    // A developer server someone runs on the usual port must not be found.
    await browser.context.route(/^https?:\/\/(127\.0\.0\.1|localhost):8080\//, (route) => route.abort());
  });

  afterAll(async () => {
    if (browser?.problems.length) console.log(`[e2e] sample page problems:\n  ${browser.problems.join("\n  ")}`);
    await browser?.close();
  });

  it("shows the sample character after the welcome", async () => {
    const account = await createSampleBridge().call("GetAccountData");
    const names = Object.values(account.characters).map((character) => character.name);
    expect(names.length, "the sample data has a character").toBeGreaterThan(0);

    const page = browser.page;
    await page.goto(`${env.samplePageURL}/`);
    const walk = await walkToMainLayout(page, env.artifacts, "sample");
    expect(walk.screens).toContain("welcome");
    await eventually(page, `the header (<header>) to name the sample character (${names.join(", ")})`, async () => {
      const header = await page.locator("header").first().innerText();
      return names.some((name) => header.includes(name));
    });
    await shootBothThemes(page, env.artifacts, "sample-main-layout");
  });
});
