// Once per run: a temporary home with a generated game installation (a Wine
// prefix, as the program looks for it on Linux), the test cloud, the program's
// developer server pointed at both, and a static server of the same page with
// no operations behind it (for the sample bridge). Torn down at the end.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import type { AddressInfo } from "node:net";
import os from "node:os";
import path from "node:path";
import type { TestProject } from "vitest/node";
import {
  ARTIFACTS,
  FAKE_CLOUD_BIN,
  SKIP_MESSAGE,
  SVGEN_BIN,
  VELMORA_BIN,
  chromiumInstalled,
} from "./support/environment";
import type { E2EContext } from "./support/environment";
import { startProgram } from "./support/processes";
import type { Program } from "./support/processes";

const ACCOUNT = "VELMORATEST";
const ANSWER = "Farm Motes of Fire in Shadowmoon Valley and sell them on the weekend.";

function writeInstallation(home: string): void {
  const game = path.join(home, ".wine", "drive_c", "Program Files (x86)", "World of Warcraft", "_anniversary_");
  const addon = path.join(game, "Interface", "AddOns", "VelmoraCompanion");
  const savedVariables = path.join(game, "WTF", "Account", ACCOUNT, "SavedVariables");
  fs.mkdirSync(addon, { recursive: true });
  fs.mkdirSync(savedVariables, { recursive: true });
  fs.writeFileSync(
    path.join(addon, "VelmoraCompanion.toc"),
    "## Interface: 20504\n## Title: Velmora Companion\nVelmoraCompanion.lua\n",
  );
  execFileSync(SVGEN_BIN, ["--size", "small", "--seed", "7", "-o", path.join(savedVariables, "VelmoraCompanion.lua")]);
}

/** The program's environment: everything it writes stays in the temporary home. */
function isolatedEnvironment(home: string, cloudURL: string): NodeJS.ProcessEnv {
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

async function waitForHealth(base: string, program: Program, timeoutMs: number): Promise<void> {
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

/**
 * The developer server's page without its operations: "/api/" answers 404, so
 * the page finds no developer server at its own address and falls back to the
 * sample bridge. Serves exactly the files the program embeds.
 */
function startPageOnlyServer(devServerURL: string): Promise<http.Server> {
  const server = http.createServer((request, response) => {
    const target = request.url ?? "/";
    if (target.startsWith("/api/") || request.method !== "GET") {
      response.writeHead(404, { "Content-Type": "text/plain" }).end("not here\n");
      return;
    }
    fetch(devServerURL + target)
      .then(async (answer) => {
        const body = Buffer.from(await answer.arrayBuffer());
        response.writeHead(answer.status, {
          "Content-Type": answer.headers.get("content-type") ?? "application/octet-stream",
        });
        response.end(body);
      })
      .catch((error: unknown) => {
        response.writeHead(502, { "Content-Type": "text/plain" }).end(String(error));
      });
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => resolve(server));
  });
}

export default async function setup(project: TestProject) {
  if (!chromiumInstalled()) {
    console.log(SKIP_MESSAGE);
    project.provide("e2e", null);
    return;
  }
  for (const [name, file] of [
    ["velmora", VELMORA_BIN],
    ["the test cloud", FAKE_CLOUD_BIN],
    ["velmora-svgen", SVGEN_BIN],
  ] as const) {
    if (!fs.existsSync(file)) throw new Error(`${name} is not built (${file}); build the project first`);
  }

  const root = fs.mkdtempSync(path.join(os.tmpdir(), "velmora-e2e-"));
  const home = path.join(root, "home");
  fs.mkdirSync(home);
  fs.mkdirSync(ARTIFACTS, { recursive: true });
  // This run's pictures and figures only (the window test leaves its own beside them).
  for (const name of fs.readdirSync(ARTIFACTS))
    if (/^(developer-server|sample)-.*\.png$|^measurements\.json$/.test(name)) fs.rmSync(path.join(ARTIFACTS, name));
  const programs: Program[] = [];
  let pageServer: http.Server | null = null;

  const teardown = async () => {
    await new Promise<void>((resolve) => (pageServer ? pageServer.close(() => resolve()) : resolve()));
    await Promise.all(programs.map((program) => program.stop()));
    if (process.env.VELMORA_E2E_KEEP) console.log(`[e2e] kept ${root}`);
    else fs.rmSync(root, { recursive: true, force: true });
  };

  try {
    writeInstallation(home);

    const cloud = startProgram("the test cloud", [FAKE_CLOUD_BIN, "--answer", ANSWER], {}, path.join(ARTIFACTS, "cloud.log"));
    programs.push(cloud);
    const cloudURL = (await cloud.waitFor(/^(http:\/\/127\.0\.0\.1:\d+)$/m, 15_000))[1]!;

    const server = startProgram(
      "velmora --dev-server",
      [VELMORA_BIN, "--dev-server", "--port", "127.0.0.1:0"],
      isolatedEnvironment(home, cloudURL),
      path.join(ARTIFACTS, "dev-server.log"),
    );
    programs.push(server);
    const devServerURL = (await server.waitFor(/Dev server starting on (http:\/\/127\.0\.0\.1:\d+)/, 60_000))[1]!;
    await waitForHealth(devServerURL, server, 30_000);

    pageServer = await startPageOnlyServer(devServerURL);
    const samplePageURL = `http://127.0.0.1:${(pageServer.address() as AddressInfo).port}`;

    const context: E2EContext = { root, devServerURL, samplePageURL, answer: ANSWER, artifacts: ARTIFACTS };
    project.provide("e2e", context);
  } catch (error) {
    await teardown();
    throw error;
  }
  return teardown;
}
