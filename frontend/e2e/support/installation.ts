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
  /** The programs, for the caller to stop (the cloud first in the list). */
  programs: Program[];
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
  const cloud = startProgram("the test cloud", [FAKE_CLOUD_BIN, "--answer", ANSWER], {}, `${logPrefix}cloud.log`);
  programs.push(cloud);
  const cloudURL = (await cloud.waitFor(/^(http:\/\/127\.0\.0\.1:\d+)$/m, 15_000))[1]!;

  const server = startProgram(
    "velmora --dev-server",
    [VELMORA_BIN, "--dev-server", "--port", "127.0.0.1:0"],
    isolatedEnvironment(home, cloudURL),
    `${logPrefix}dev-server.log`,
  );
  programs.push(server);
  const devServerURL = (await server.waitFor(/Dev server starting on (http:\/\/127\.0\.0\.1:\d+)/, 60_000))[1]!;
  await waitForHealth(devServerURL, server, 60_000);
  return { devServerURL, programs };
}
