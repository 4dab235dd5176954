// The three data files served beside the page, each fetched once per page.
import { parseBisData } from "./bis";
import { SAMPLE_ITEMS, createItemDatabase, parseItemList, type ItemDatabase } from "./itemDatabase";
import { createItemLinker, setPageItemLinker } from "./itemLinker";
import { NO_THRESHOLDS, parseRaidThresholds } from "./raidThresholds";
import { createSharedLoader } from "./sharedLoader";
import type { BisData, RaidThresholds } from "./types";

const itemDatabase = createSharedLoader<ItemDatabase>({
  file: "items.json",
  parse: (json) => createItemDatabase(parseItemList(json)),
  fallback: () => createItemDatabase(SAMPLE_ITEMS),
  onLoaded: (db) => {
    console.log(`[ItemDB] Loaded ${db.items.length} items`);
    setPageItemLinker(createItemLinker(db));
  },
  onFailed: (error) => {
    console.error("[ItemDB] Failed to load items.json:", error);
    console.warn("[ItemDB] Using fallback mock data");
  },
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

export const loadItemDatabase = (): Promise<ItemDatabase> => itemDatabase.load();
export const isItemDatabaseLoaded = (): boolean => itemDatabase.isLoaded();
/** The loaded item database, or null before it has loaded. */
export const currentItemDatabase = (): ItemDatabase | null => itemDatabase.current();

export const loadBisData = (): Promise<BisData> => bisData.load();
export const isBisDataLoaded = (): boolean => bisData.isLoaded();
export const currentBisData = (): BisData | null => bisData.current();

export const loadRaidThresholds = (): Promise<RaidThresholds> => raidThresholds.load();
export const isRaidThresholdsLoaded = (): boolean => raidThresholds.isLoaded();
export const currentRaidThresholds = (): RaidThresholds | null => raidThresholds.current();

export interface GearData {
  db: ItemDatabase;
  bis: BisData;
  thresholds: RaidThresholds;
}

/** All three files; they are fetched together. */
export async function loadGearData(): Promise<GearData> {
  const [db, bis, thresholds] = await Promise.all([loadItemDatabase(), loadBisData(), loadRaidThresholds()]);
  return { db, bis, thresholds };
}
