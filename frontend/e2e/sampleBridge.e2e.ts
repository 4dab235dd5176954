// The built page opened from a plain static server with no program behind it:
// a production page carries no sample data, so it says it was opened without
// Velmora and offers to reload.
import { afterAll, beforeAll, describe, expect, inject, it } from "vitest";
import { openBrowser, shootBothThemes } from "./support/browser";
import type { TestBrowser } from "./support/browser";
import { NO_PROGRAM_MESSAGE } from "@/bridge/choose";

const e2e = inject("e2e");

describe.skipIf(!e2e)("the page without a program", () => {
  const env = e2e!;
  let browser: TestBrowser;

  beforeAll(async () => {
    browser = await openBrowser(env, "sample");
    // A developer server someone runs on the usual port must not be found.
    await browser.context.route(/^https?:\/\/(127\.0\.0\.1|localhost):8080\//, (route) => route.abort());
  });

  afterAll(async () => {
    if (browser?.problems.length) console.log(`[e2e] page problems without a program:\n  ${browser.problems.join("\n  ")}`);
    await browser?.close();
  });

  it("says it was opened without Velmora, offers Reload, and loads no sample data", async () => {
    const page = browser.page;
    const requested: string[] = [];
    page.on("request", (request) => requested.push(request.url()));
    await page.goto(`${env.samplePageURL}/`);
    const alert = page.getByRole("alert");
    await alert.waitFor();
    expect(await alert.getByRole("heading").innerText()).toBe("Velmora could not start");
    expect(await alert.innerText()).toContain(NO_PROGRAM_MESSAGE);
    expect(await alert.getByRole("button", { name: "Reload" }).isVisible()).toBe(true);
    expect(await page.locator("header").count()).toBe(0);
    expect(requested.filter((url) => /\/assets\/sample-/.test(url))).toEqual([]);
    await shootBothThemes(page, env.artifacts, "sample-no-program");
  });
});
