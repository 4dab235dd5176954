// Emits "item-icons.json" with the page: the icon name of every item of the
// program's built-in item list, for items that carry no icon of their own.
import { readFileSync } from "node:fs";
import type { Plugin } from "vite";

interface ItemRecord {
  itemId: number;
  icon?: string;
}

export function itemIconTable(itemListPath: string): string {
  const items = JSON.parse(readFileSync(itemListPath, "utf8")) as ItemRecord[];
  const table: Record<string, string> = {};
  for (const item of items) {
    if (item.icon) table[String(item.itemId)] = item.icon.toLowerCase();
  }
  return JSON.stringify(table);
}

export function itemIconsPlugin(itemListPath: string): Plugin {
  return {
    name: "velmora-item-icons",
    configureServer(server) {
      server.middlewares.use("/item-icons.json", (_req, res) => {
        res.setHeader("Content-Type", "application/json");
        res.end(itemIconTable(itemListPath));
      });
    },
    generateBundle() {
      this.addWatchFile(itemListPath);
      this.emitFile({ type: "asset", fileName: "item-icons.json", source: itemIconTable(itemListPath) });
    },
  };
}
