// The browser tests: Chromium (Debian's own, never a downloaded one) driven by
// playwright-core through the page's user flows, against `velmora --dev-server`
// and against the sample bridge. `npm run test:e2e`; CTest runs them as
// "browser_flows" with the programs' paths in VELMORA_BIN and friends.
import { defineConfig } from "vitest/config";
import { fileURLToPath } from "node:url";

export default defineConfig({
  resolve: { alias: { "@": fileURLToPath(new URL("./src", import.meta.url)) } },
  test: {
    environment: "node",
    include: ["e2e/**/*.e2e.ts"],
    globalSetup: ["./e2e/globalSetup.ts"],
    // One browser at a time: the flows share one program, and the machine is small.
    fileParallelism: false,
    testTimeout: 90_000,
    hookTimeout: 120_000,
    teardownTimeout: 30_000,
  },
});
