// Screenshots of the shell's screens in both themes, for looking at them.
// Usage: node scripts/screenshots.mjs <page address> <output folder> [scenario ...]
// The page is served by `vite preview` or `vite`; a scenario either injects a
// small stand-in for the window's bridge or lets the page fall back to its
// built-in sample data (the developer server's port is blocked).
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { chromium } from "playwright-core";

const [base = "http://127.0.0.1:4173/", out = "/tmp/velmora-shots", ...only] = process.argv.slice(2);
fs.mkdirSync(out, { recursive: true });

const NEVER = "__never__";
const account = {
  characters: {
    "Thrall-Dreamscythe": {
      name: "Thrall", realm: "Dreamscythe", class: "SHAMAN", race: "Orc", level: 70, faction: "Horde", money: 123456789,
      bags: {}, equipment: {}, professions: {}, cooldowns: {}, lastUpdate: 1700000000,
      spec: { activeSpec: 1, trees: {}, primaryTree: 2, primaryTreeName: "Enhancement", totalPoints: 61 },
    },
  },
  totalGold: 123456789,
  lastSync: Math.floor(Date.now() / 1000) - 420,
  addonVersion: "1.0.0",
};
const install = (p, hasAddon, characterCount, accountCount) => ({ path: p, hasAddon, characterCount, accountCount });

// Answers of the stand-in bridge per scenario; NEVER keeps a call pending.
const noGame = { DetectWoWPath: "", GetAuthState: { isAuthenticated: false, deviceId: "d-1" } };
const scenarios = {
  loading: { native: { DetectWoWPath: NEVER } },
  signin: { native: { DetectWoWPath: "", GetAuthState: { isAuthenticated: false } } },
  "setup-detecting": { native: { ...noGame, DetectAllWoWInstallations: NEVER } },
  "setup-path": { native: { ...noGame, DetectAllWoWInstallations: [] } },
  "setup-select": {
    native: {
      ...noGame,
      DetectAllWoWInstallations: [
        install("C:\\Program Files (x86)\\World of Warcraft\\_anniversary_", true, 7, 2),
        install("D:\\Games\\World of Warcraft\\_classic_era_", true, 1, 1),
        install("D:\\Games\\World of Warcraft\\_classic_", false, 0, 0),
      ],
    },
  },
  "setup-addon": {
    native: { ...noGame, DetectAllWoWInstallations: [install("C:\\Program Files (x86)\\World of Warcraft\\_anniversary_", false, 0, 0)], GetDetectedAccounts: [] },
    act: async (page) => {
      await page.getByRole("button", { name: "Check Again" }).click();
      await page.getByRole("alert").waitFor();
    },
  },
  "setup-ready": {
    native: { ...noGame, DetectAllWoWInstallations: [install("C:\\WoW\\_anniversary_", true, 3, 2)], GetDetectedAccounts: ["PLAYERONE", "ALTACCOUNT"] },
  },
  welcome: { sample: true, onboarding: {} },
  "tour-1": { sample: true, onboarding: { hasCompletedWelcome: true }, act: (page) => tourTo(page, 0) },
  "tour-2": { sample: true, onboarding: { hasCompletedWelcome: true }, act: (page) => tourTo(page, 1) },
  "tour-3": { sample: true, onboarding: { hasCompletedWelcome: true }, act: (page) => tourTo(page, 2) },
  "tour-advisor": { sample: true, onboarding: { hasCompletedWelcome: true }, act: (page) => tourTo(page, 6) },
  "tour-settings": { sample: true, onboarding: { hasCompletedWelcome: true }, act: (page) => tourTo(page, 8) },
  main: { sample: true },
  "main-expanded": { sample: true, sidebar: "false" },
  "main-phases": {
    sample: true,
    act: async (page) => {
      await page.locator("header").getByRole("button", { expanded: false }).first().click();
    },
  },
  "main-banners": {
    native: {
      DetectWoWPath: "C:\\WoW",
      GetAccountData: account,
      GetAuthState: { isAuthenticated: true, user: { id: "1", email: "a@b.c", name: "Ana" } },
      IsAddonInstalled: false,
      GetAppVersion: "1.1.5",
      CheckForUpdate: { available: true, currentVersion: "1.1.5", latestVersion: "1.2.0", releaseNotes: "", downloadURL: "x", publishedAt: "" },
      GetPhaseInfo: { currentPhase: { id: "p2", name: "Serpentshrine & Tempest Keep", shortName: "P2", status: "current", majorContent: ["Serpentshrine Cavern", "Tempest Keep"] }, nextPhase: null, nextPhaseETA: "", daysUntilNext: null },
    },
  },
  "main-collapsed-hover": {
    sample: true,
    act: async (page) => {
      await page.locator('[data-tour="tab-gameplan"]').hover();
    },
  },
  "main-toast": {
    native: { DetectWoWPath: "C:\\WoW", GetAccountData: account, GetAuthState: { isAuthenticated: false, token: "t" }, IsAddonInstalled: true },
    act: async (page) => {
      await page.evaluate(() => window.__emit("data-updated"));
      await page.getByText("Character data synced").waitFor();
    },
  },
  "main-nodata-progress": {
    native: {
      DetectWoWPath: "C:\\WoW",
      GetAccountData: account,
      GetAuthState: { isAuthenticated: false, token: "t" },
      GetAppVersion: "1.1.5",
      CheckForUpdate: { available: true, currentVersion: "1.1.5", latestVersion: "1.2.0", releaseNotes: "", downloadURL: "x", publishedAt: "" },
    },
    act: async (page) => {
      await page.getByRole("button", { name: "Update Now" }).click();
      await page.evaluate(() => window.__emit("update-progress", { stage: "downloading", percent: 54, message: "Downloading... 54%" }));
    },
  },
};

async function tourTo(page, index) {
  await page.locator(".driver-popover").waitFor();
  for (let i = 0; i < index; i++) {
    await page.waitForTimeout(450);
    await page.locator(".driver-popover-next-btn").click();
  }
  await page.waitForTimeout(900);
}

function nativeStandIn(answers) {
  const NEVER = "__never__";
  const listeners = {};
  window.__emit = (event, ...payload) => (listeners[event] ?? []).forEach((fn) => fn(...payload));
  window.velmora = {
    operations: Object.keys(answers).concat(["OpenAuthURL", "SetWoWPath", "PerformUpdate", "GetMainCharacter"]),
    call: (name, _args) => (answers[name] === NEVER ? new Promise(() => {}) : Promise.resolve(answers[name] ?? null)),
    on: (event, fn) => {
      (listeners[event] ??= []).push(fn);
      return () => (listeners[event] = listeners[event].filter((f) => f !== fn));
    },
    off: () => {},
  };
}

const profile = fs.mkdtempSync(path.join(os.tmpdir(), "velmora-shots-profile-"));
const context = await chromium.launchPersistentContext(profile, {
  executablePath: "/usr/bin/chromium",
  headless: true,
  args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  viewport: { width: Number(process.env.WIDTH ?? 1280), height: Number(process.env.HEIGHT ?? 800) },
  locale: "en-US",
});
// Never talk to a developer server someone else is running.
await context.route("http://127.0.0.1:8080/**", (route) => route.abort());
await context.route("**/api/health", (route) => route.abort());

const problems = [];
for (const [name, scenario] of Object.entries(scenarios)) {
  if (only.length && !only.includes(name)) continue;
  for (const theme of ["dark", "light"]) {
    const page = await context.newPage();
    page.on("pageerror", (e) => problems.push(`${name}/${theme}: ${e.message}`));
    page.on("console", (m) => m.type() === "error" && problems.push(`${name}/${theme}: ${m.text()}`));
    const storage = {
      "velmora-theme": theme,
      "velmora-onboarding": JSON.stringify(scenario.onboarding ?? { hasCompletedWelcome: true, hasCompletedTour: true }),
      ...(scenario.sidebar ? { sidebarCollapsed: scenario.sidebar } : {}),
    };
    await page.addInitScript((entries) => {
      localStorage.clear();
      for (const [k, v] of Object.entries(entries)) localStorage.setItem(k, v);
    }, storage);
    if (scenario.native) await page.addInitScript(nativeStandIn, scenario.native);
    await page.goto(base);
    await page.waitForTimeout(1200);
    if (scenario.act) await scenario.act(page);
    await page.waitForTimeout(400);
    const file = path.join(out, `${name}-${theme}.png`);
    await page.screenshot({ path: file });
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth > window.innerWidth);
    console.log(file, overflow ? "(horizontal overflow!)" : "");
    await page.close();
  }
}
await context.close();
fs.rmSync(profile, { recursive: true, force: true });
if (problems.length) console.log("problems:\n" + [...new Set(problems)].join("\n"));
