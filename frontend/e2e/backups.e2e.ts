// Copies of the addon data against the real program: the game writes the
// file out empty, the page says what was lost, a restore is refused while the
// file may still be being written, then puts the good copy back.
import fs from "node:fs";
import path from "node:path";
import { afterAll, beforeAll, describe, expect, inject, it } from "vitest";
import type { Page } from "playwright-core";
import { eventually, openBrowser, shootBothThemes, walkToMainLayout } from "./support/browser";
import type { TestBrowser } from "./support/browser";
import { startDeveloperServer, writeInstallation } from "./support/installation";
import type { Program } from "./support/processes";

const e2e = inject("e2e");

interface Copy {
  id: string;
  wiped: boolean;
  characters: number;
}

describe.skipIf(!e2e)("the addon data's copies", () => {
  const env = e2e!;
  const programs: Program[] = [];
  let browser: TestBrowser;
  let page: Page;
  let base = "";
  let pageURL = "";
  let file = "";
  let original = "";
  const main = () => page.locator("main");
  const banner = () => page.getByRole("alert").filter({ hasText: "looks wiped" });
  const shoot = async (name: string) => {
    await page.mouse.move(640, 790);
    await shootBothThemes(page, env.artifacts, name);
  };

  /** The account's copies once `ready` holds for them, newest first. */
  async function copiesWhen(ready: (copies: Copy[]) => boolean): Promise<Copy[]> {
    let copies: Copy[] = [];
    for (let i = 0; i < 150; i++) {
      // A read of the game's files is what keeps a copy.
      await fetch(`${base}/api/account-data`);
      const accounts = (await (await fetch(`${base}/api/data-file-copies`)).json()) as { copies: Copy[] }[];
      copies = accounts[0]?.copies ?? [];
      if (ready(copies)) return copies;
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    throw new Error(`the copies never got there: ${JSON.stringify(copies)}`);
  }

  beforeAll(async () => {
    const home = path.join(env.root, "backups-home");
    fs.mkdirSync(home);
    file = writeInstallation(home, ["--size", "small", "--seed", "5"]);
    original = fs.readFileSync(file, "utf8");
    ({ devServerURL: base, pageURL } = await startDeveloperServer(home, path.join(env.artifacts, "backups-"), programs));
    await copiesWhen((copies) => copies.length === 1);

    browser = await openBrowser(env, "backups");
    page = browser.page;
    await browser.context.route(/^https?:\/\/(?!127\.0\.0\.1)/, (route) => route.abort());
    await page.goto(pageURL);
    await walkToMainLayout(page, env.artifacts, "backups");
    const tour = page.locator(".driver-popover-close-btn");
    await page.waitForTimeout(1500);
    if (await tour.isVisible()) await tour.click();
  }, 240_000);

  afterAll(async () => {
    await browser?.close();
    await Promise.all(programs.map((program) => program.stop()));
  });

  it("lists the copy kept at the first read", async () => {
    await page.locator('[data-tour="tab-backups"]').first().click();
    await eventually(page, "the account's copy", () => main().getByText("1 copy").isVisible());
    expect(await main().innerText()).toContain("(newest)");
    await shoot("backups-list");
  });

  it("shows a wipe, refuses a restore while the file is fresh, then restores", async () => {
    fs.writeFileSync(file, "");
    const copies = await copiesWhen((list) => list.length === 2 && list[0]!.wiped);
    expect(copies[1]!.characters).toBeGreaterThan(0);

    // Found before the page asked: the page reads it from the list.
    await page.reload();
    await eventually(page, "the wipe banner", () => banner().isVisible(), 30_000);
    expect(await banner().innerText()).toMatch(/\d+ characters?.* gone\./);
    await shoot("backups-wipe-banner");

    await banner().getByRole("button", { name: "View Backups" }).click();
    await eventually(page, "the wiped copy marked", () => main().getByText("Looks wiped").isVisible());
    await shoot("backups-wiped-list");

    const goodRow = main().locator("tr").filter({ hasText: "scan item" }).filter({ hasNotText: "Looks wiped" }).first();
    await goodRow.getByRole("button", { name: "Restore" }).click();
    const dialog = page.getByRole("dialog");
    await eventually(page, "the restore confirmation", () => dialog.getByText("Close the game first.").isVisible());
    await shoot("backups-restore-dialog");

    // Written a moment ago: the game may still be writing it.
    await dialog.getByRole("button", { name: "Restore" }).click();
    await eventually(page, "the refusal", () => page.getByText("Could not restore the copy").isVisible());
    expect(await page.getByText(/less than a minute ago/).first().isVisible()).toBe(true);
    expect(fs.readFileSync(file, "utf8")).toBe("");

    const aMinuteAgo = new Date(Date.now() - 120_000);
    fs.utimesSync(file, aMinuteAgo, aMinuteAgo);
    await dialog.getByRole("button", { name: "Restore" }).click();
    await eventually(page, "the restore's confirmation", () => page.getByText(/^Restored the copy of/).isVisible());
    expect(fs.readFileSync(file, "utf8")).toBe(original);
    await eventually(page, "the wipe banner gone", async () => !(await banner().isVisible()));
    await eventually(page, "three copies, the newest the restored one", async () => {
      const text = await main().innerText();
      return text.includes("3 copies") && !(await main().locator("tr").nth(1).getByText("Looks wiped").isVisible());
    });
    await shoot("backups-restored");
  });
});
