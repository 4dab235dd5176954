/// <reference types="vitest/config" />
import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { fileURLToPath } from "node:url";
import { itemIconsPlugin } from "./build/itemIconsPlugin";

const itemList = fileURLToPath(new URL("../src/items/data/item-db.json", import.meta.url));

// The built page is embedded into the program; relative asset paths let the same
// files serve from velmora://app/ and from the developer server's "/".
export default defineConfig({
  base: "./",
  plugins: [react(), tailwindcss(), itemIconsPlugin(itemList)],
  resolve: { alias: { "@": fileURLToPath(new URL("./src", import.meta.url)) } },
  build: {
    target: "safari16",
    outDir: "dist",
    emptyOutDir: true,
    chunkSizeWarningLimit: 600,
    reportCompressedSize: false,
  },
  server: { port: 5173, strictPort: true },
  test: {
    environment: "jsdom",
    globals: true,
    setupFiles: ["./tests/setup.ts"],
    // Component tests render whole views; a loaded CI machine must not turn them into time-outs.
    testTimeout: 30_000,
    include: ["src/**/*.test.{ts,tsx}"],
  },
});
