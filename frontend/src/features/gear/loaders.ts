// The three data files served beside the page, each fetched once per page.
// The item database has no stand-in: without it the views say so and offer a
// retry. Without the lists or thresholds they show no rankings and no tiers.
import { parseBisData } from "./bis";
import { createItemDatabase, parseItemList, type ItemDatabase } from "./itemDatabase";
import { createItemLinker, setPageItemLinker } from "./itemLinker";
import { NO_THRESHOLDS, parseRaidThresholds } from "./raidThresholds";
import { createSharedLoader } from "./sharedLoader";
import type { BisData, RaidThresholds } from "./types";

const itemDatabase = createSharedLoader<ItemDatabase>({
  file: "items.json",
  parse: (json) => createItemDatabase(parseItemList(json)),
  onLoaded: (db) => {
    console.log(`[ItemDB] Loaded ${db.items.length} items`);
    setPageItemLinker(createItemLinker(db));
  },
  onFailed: (error) => console.error("[ItemDB] Failed to load items.json:", error),
});

const bisData = createSharedLoader<BisData>({
  file: "bis-data.json",
  parse: parseBisData,
  fallback: () => ({}),
  onLoaded: () => console.log("[BiS] Loaded BiS data"),
  onFailed: (error) => console.error("[BiS] Failed to load bis-data.json:", error),
});

const raidThresholds = createSharedLoader<RaidThresholds>({
  file: "raid-thresholds.json",
  parse: parseRaidThresholds,
  fallback: () => NO_THRESHOLDS,
  onFailed: (error) => console.error("[RaidThresholds] Failed to load:", error),
});

/** The files as loaders whose state views follow. */
export const gearFiles = { items: itemDatabase, bis: bisData, thresholds: raidThresholds } as const;

/** Rejects when items.json cannot be loaded; the next call fetches it again. */
export const loadItemDatabase = (): Promise<ItemDatabase> => itemDatabase.load();

export interface GearData {
  db: ItemDatabase;
  bis: BisData;
  thresholds: RaidThresholds;
}

/** All three files; they are fetched together. */
export async function loadGearData(): Promise<GearData> {
  const [db, bis, thresholds] = await Promise.all([itemDatabase.load(), bisData.load(), raidThresholds.load()]);
  return { db, bis, thresholds };
}
