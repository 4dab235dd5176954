// Once per run: a temporary home with a generated game installation (a Wine
// prefix, as the program looks for it on Linux), the test cloud, the program's
// developer server pointed at both, and a static server of the same page with
// no operations behind it (a page opened without the program). Torn down at the end.
import fs from "node:fs";
import http from "node:http";
import type { AddressInfo } from "node:net";
import os from "node:os";
import path from "node:path";
import type { TestProject } from "vitest/node";
import { ARTIFACTS, FAKE_CLOUD_BIN, SKIP_MESSAGE, SVGEN_BIN, VELMORA_BIN, chromiumInstalled } from "./support/environment";
import type { E2EContext } from "./support/environment";
import { ANSWER, startDeveloperServer, writeInstallation } from "./support/installation";
import type { Program } from "./support/processes";

/**
 * The developer server's page without its operations: "/api/" answers 404, so
 * the page finds no program at its own address and says so. Serves exactly
 * the files the program embeds.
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
    if (/^(developer-server|sample|dashboard)-.*\.png$|^measurements\.json$/.test(name)) fs.rmSync(path.join(ARTIFACTS, name));
  const programs: Program[] = [];
  let pageServer: http.Server | null = null;

  const teardown = async () => {
    await new Promise<void>((resolve) => (pageServer ? pageServer.close(() => resolve()) : resolve()));
    await Promise.all(programs.map((program) => program.stop()));
    if (process.env.VELMORA_E2E_KEEP) console.log(`[e2e] kept ${root}`);
    else fs.rmSync(root, { recursive: true, force: true });
  };

  try {
    writeInstallation(home, ["--size", "small", "--seed", "7"]);
    const { devServerURL, pageURL } = await startDeveloperServer(home, `${ARTIFACTS}/`, programs);

    pageServer = await startPageOnlyServer(devServerURL);
    const samplePageURL = `http://127.0.0.1:${(pageServer.address() as AddressInfo).port}`;

    const context: E2EContext = { root, devServerURL, pageURL, samplePageURL, answer: ANSWER, artifacts: ARTIFACTS };
    project.provide("e2e", context);
  } catch (error) {
    await teardown();
    throw error;
  }
  return teardown;
}
