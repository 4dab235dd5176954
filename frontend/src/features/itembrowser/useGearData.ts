import { useCallback, useEffect, useSyncExternalStore } from "react";
import { gearFiles, type BisData, type ItemDatabase, type LoadState, type RaidThresholds, type SharedLoader } from "@/features/gear";

export interface GearDataState {
  db: ItemDatabase | null;
  bis: BisData | null;
  thresholds: RaidThresholds | null;
  /** Every file asked for has loaded. */
  ready: boolean;
  /** Why a file asked for could not be loaded (only the item database has no stand-in). */
  error: Error | null;
  /** Fetches the files that failed again. */
  retry: () => void;
}

function useFileState<T>(file: SharedLoader<T>): LoadState<T> {
  return useSyncExternalStore(file.subscribe, file.state);
}

const dataOf = <T>(state: LoadState<T>): T | null => (state.status === "loaded" ? state.data : null);

// A failure is the file's state (the views show it); the load's rejection has nothing to add.
const loadQuietly = (file: SharedLoader<unknown>) => void file.load().catch(() => {});

/**
 * The gear data files for a view: available at once when another view loaded
 * them already, otherwise fetched (once per page) when the view opens. A file
 * that failed is fetched again only on retry, by whichever view offers it.
 */
export function useGearData(options: { thresholds?: boolean } = {}): GearDataState {
  const withThresholds = options.thresholds ?? false;
  const items = useFileState(gearFiles.items);
  const bis = useFileState(gearFiles.bis);
  const thresholds = useFileState(gearFiles.thresholds);

  useEffect(() => {
    for (const file of wantedFiles(withThresholds)) if (file.state().status === "idle") loadQuietly(file);
  }, [withThresholds]);

  const retry = useCallback(() => {
    for (const file of wantedFiles(withThresholds)) if (file.state().status === "failed") loadQuietly(file);
  }, [withThresholds]);

  const wanted = withThresholds ? [items, bis, thresholds] : [items, bis];
  const failed = wanted.find((state) => state.status === "failed");
  return {
    db: dataOf(items),
    bis: dataOf(bis),
    thresholds: dataOf(thresholds),
    ready: wanted.every((state) => state.status === "loaded"),
    error: failed?.status === "failed" ? failed.error : null,
    retry,
  };
}

function wantedFiles(withThresholds: boolean): SharedLoader<unknown>[] {
  return withThresholds ? [gearFiles.items, gearFiles.bis, gearFiles.thresholds] : [gearFiles.items, gearFiles.bis];
}
