// A generated game installation in a temporary home, the test cloud and
// `velmora --dev-server` on it: what the global set-up starts once for the
// flows, and what a test file starts for itself when it needs other data
// (the dashboard views' large scan).
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { ADDON_DIR, FAKE_CLOUD_BIN, LUA, SVGEN_BIN, VELMORA_BIN } from "./environment";
import { startProgram } from "./processes";
import type { Program } from "./processes";

export const ACCOUNT = "VELMORATEST";
export const ANSWER = "Farm Motes of Fire in Shadowmoon Valley and sell them on the weekend.";

/** The game folder inside a Wine prefix in `home`, where the program looks for it on Linux. */
export function gameFolder(home: string): string {
  return path.join(home, ".wine", "drive_c", "Program Files (x86)", "World of Warcraft", "_anniversary_");
}

/** Where the game keeps the add-on's saved data of an account. */
export function dataFile(home: string, account = ACCOUNT): string {
  return path.join(gameFolder(home), "WTF", "Account", account, "SavedVariables", "VelmoraCompanion.lua");
}

/**
 * A game installation where the program looks for it on Linux (a Wine
 * prefix), with the current add-on and one account whose SavedVariables file
 * the generator writes from `generatorArgs` (e.g. ["--size", "small", "--seed", "7"]).
 */
export function writeInstallation(home: string, generatorArgs: string[]): string {
  fs.cpSync(path.join(ADDON_DIR, "VelmoraCompanion"), path.join(gameFolder(home), "Interface", "AddOns", "VelmoraCompanion"), {
    recursive: true,
  });
  const file = dataFile(home);
  fs.mkdirSync(path.dirname(file), { recursive: true });
  execFileSync(SVGEN_BIN, [...generatorArgs, "-o", file]);
  return file;
}

/** A game installation a player has just set up: no add-on, no saved data, only the game's WTF folder. */
export function writeBareInstallation(home: string): string {
  const game = gameFolder(home);
  fs.mkdirSync(path.join(game, "WTF", "Account", ACCOUNT), { recursive: true });
  return game;
}

/** What the add-on saves after a session in the simulated game: one player's characters and a scan. */
export function playSimulatedSession(home: string): string {
  const file = dataFile(home);
  fs.mkdirSync(path.dirname(file), { recursive: true });
  execFileSync(LUA, [path.join(ADDON_DIR, "tests", "simulate_session.lua"), file]);
  return file;
}

/** The program's environment: everything it writes stays in the temporary home. */
export function isolatedEnvironment(home: string, cloudURL: string): NodeJS.ProcessEnv {
  const env: NodeJS.ProcessEnv = {
    HOME: home,
    XDG_CONFIG_HOME: path.join(home, ".config"),
    XDG_DATA_HOME: path.join(home, ".local", "share"),
    XDG_STATE_HOME: path.join(home, ".local", "state"),
    XDG_CACHE_HOME: path.join(home, ".cache"),
    XDG_RUNTIME_DIR: path.join(home, "runtime"),
    // No key store of the user's session, and no command-line assistant of the
    // machine's own answering instead of the test cloud.
    DBUS_SESSION_BUS_ADDRESS: "unix:path=/nonexistent/velmora-e2e-bus",
    PATH: "/usr/bin:/bin",
    RAG_SERVICE_URL: cloudURL,
    API_URL: cloudURL,
    LANG: "C.UTF-8",
    TZ: process.env.TZ ?? "UTC",
  };
  fs.mkdirSync(env.XDG_RUNTIME_DIR!, { recursive: true, mode: 0o700 });
  return env;
}

export async function waitForHealth(base: string, program: Program, timeoutMs: number): Promise<void> {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    try {
      const response = await fetch(`${base}/api/health`, { signal: AbortSignal.timeout(2000) });
      if (response.ok && ((await response.json()) as { ok?: unknown }).ok === true) return;
    } catch {
      // Not listening yet.
    }
    if (program.child.exitCode !== null) break;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`the developer server did not answer /api/health:\n${program.output().slice(-4000)}`);
}

export interface RunningInstallation {
  devServerURL: string;
  /** The page's address with this run's key, as the program gives it. */
  pageURL: string;
  /** The programs, for the caller to stop (the cloud first in the list). */
  programs: Program[];
}

/** The test cloud, and its address, for a program to talk to. */
async function startCloud(logPrefix: string, programs: Program[]): Promise<string> {
  const cloud = startProgram("the test cloud", [FAKE_CLOUD_BIN, "--answer", ANSWER], {}, `${logPrefix}cloud.log`);
  programs.push(cloud);
  return (await cloud.waitFor(/^(http:\/\/127\.0\.0\.1:\d+)$/m, 15_000))[1]!;
}

/**
 * Starts the test cloud and the developer server on the installation in
 * `home`; their output goes to `<logPrefix>cloud.log` and `<logPrefix>dev-server.log`.
 * The programs started so far are in `programs` even when this fails.
 */
export async function startDeveloperServer(
  home: string,
  logPrefix: string,
  programs: Program[],
): Promise<RunningInstallation> {
  const cloudURL = await startCloud(logPrefix, programs);
  const server = startProgram(
    "velmora --dev-server",
    [VELMORA_BIN, "--dev-server", "--port", "127.0.0.1:0"],
    isolatedEnvironment(home, cloudURL),
    `${logPrefix}dev-server.log`,
  );
  programs.push(server);
  const devServerURL = (await server.waitFor(/Dev server starting on (http:\/\/127\.0\.0\.1:\d+)/, 60_000))[1]!;
  const pageURL = (await server.waitFor(/^Page: (\S+)$/m, 60_000))[1]!;
  await waitForHealth(devServerURL, server, 60_000);
  return { devServerURL, pageURL, programs };
}

export interface RunningBrowserMode {
  program: Program;
  /** The launcher the program handed the default browser: opening it opens the page with its key. */
  launcherURL: string;
  /** "http://127.0.0.1:<port>", without the key. */
  origin: string;
  secret: string;
}

/**
 * `velmora --browser` on the installation in `home`, without a display, whose
 * default web browser is a script that writes down what it was asked to open:
 * the test's Chromium then opens the same thing.
 */
export async function startBrowserMode(home: string, logPrefix: string, programs: Program[]): Promise<RunningBrowserMode> {
  const cloudURL = await startCloud(logPrefix, programs);
  const env = isolatedEnvironment(home, cloudURL);
  const opened = path.join(home, "browser-opened");
  const script = path.join(home, "bin", "browser");
  fs.mkdirSync(path.dirname(script), { recursive: true });
  fs.writeFileSync(script, `#!/bin/sh\nprintf '%s' "$1" > '${opened}'\n`, { mode: 0o700 });
  fs.mkdirSync(path.join(env.XDG_DATA_HOME!, "applications"), { recursive: true });
  fs.writeFileSync(
    path.join(env.XDG_DATA_HOME!, "applications", "velmora-test-browser.desktop"),
    `[Desktop Entry]\nType=Application\nName=Test Browser\nExec=${script} %u\nMimeType=x-scheme-handler/http;\n`,
  );
  fs.mkdirSync(env.XDG_CONFIG_HOME!, { recursive: true });
  fs.writeFileSync(
    path.join(env.XDG_CONFIG_HOME!, "mimeapps.list"),
    "[Default Applications]\nx-scheme-handler/http=velmora-test-browser.desktop\n",
  );
  const program = startProgram(
    "velmora --browser",
    [VELMORA_BIN, "--browser"],
    { ...env, XDG_DATA_DIRS: path.join(home, "no-system-data") },
    `${logPrefix}browser-mode.log`,
  );
  programs.push(program);
  await program.waitFor(/Opened Velmora's page in the browser through (\S+)/, 60_000);
  const end = Date.now() + 20_000;
  while (!fs.existsSync(opened) && Date.now() < end) await new Promise((resolve) => setTimeout(resolve, 50));
  // GLib hands the browser the launcher's path or its file:// address.
  const handed = fs.readFileSync(opened, "utf8");
  const launcherURL = handed.startsWith("file://") ? handed : `file://${handed}`;
  const launcher = fs.readFileSync(new URL(launcherURL), "utf8");
  const address = /url=(http:\/\/127\.0\.0\.1:\d+)\/#velmora-secret=([0-9a-f]{64})/.exec(launcher);
  if (!address) throw new Error(`the launcher holds no page address:\n${launcher}`);
  await waitForHealth(address[1]!, program, 60_000);
  return { program, launcherURL, origin: address[1]!, secret: address[2]! };
}
