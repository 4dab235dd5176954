// Where the browser tests find the programs and the browser, and where they
// leave their screenshots and figures. CTest sets the VELMORA_* variables; by
// hand (`npm run test:e2e`) the defaults point into ../build.
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const frontend = fileURLToPath(new URL("../..", import.meta.url));
const build = path.resolve(frontend, "../build");

export const CHROMIUM = process.env.VELMORA_CHROMIUM ?? "/usr/bin/chromium";
export const VELMORA_BIN = process.env.VELMORA_BIN ?? path.join(build, "velmora");
export const FAKE_CLOUD_BIN = process.env.VELMORA_FAKE_CLOUD_BIN ?? path.join(build, "velmora-browser-cloud");
export const SVGEN_BIN = process.env.VELMORA_SVGEN_BIN ?? path.join(build, "velmora-svgen");
/** The companion add-on's sources, as the program carries them. */
export const ADDON_DIR = path.resolve(frontend, "../addon");
export const LUA = process.env.VELMORA_LUA ?? "/usr/bin/lua5.1";
export const ARTIFACTS = process.env.VELMORA_E2E_ARTIFACTS ?? path.join(build, "e2e-artifacts");

export const SKIP_MESSAGE = `Chromium is not installed (${CHROMIUM}): the browser tests are skipped`;

export function chromiumInstalled(): boolean {
  try {
    fs.accessSync(CHROMIUM, fs.constants.X_OK);
    return true;
  } catch {
    return false;
  }
}

/** What the global set-up hands to the test files. */
export interface E2EContext {
  /** The temporary folder of this run (home, browser profiles, logs). */
  root: string;
  /** `velmora --dev-server` serving the built page at "/" and the operations under "/api/". */
  devServerURL: string;
  /** Its page's address with this run's key. */
  pageURL: string;
  /** The same page from a plain static server with no operations behind it. */
  samplePageURL: string;
  /** What the test cloud answers every chat question with. */
  answer: string;
  artifacts: string;
}

declare module "vitest" {
  export interface ProvidedContext {
    e2e: E2EContext | null;
  }
}
