import { useEffect, useState } from "react";
import {
  currentBisData,
  currentItemDatabase,
  currentRaidThresholds,
  loadBisData,
  loadItemDatabase,
  loadRaidThresholds,
  type BisData,
  type ItemDatabase,
  type RaidThresholds,
} from "@/features/gear";

export interface GearDataState {
  db: ItemDatabase | null;
  bis: BisData | null;
  thresholds: RaidThresholds | null;
  /** Every file asked for has settled (loaded or fallen back). */
  ready: boolean;
}

function snapshot(withThresholds: boolean): GearDataState {
  const db = currentItemDatabase();
  const bis = currentBisData();
  const thresholds = currentRaidThresholds();
  return { db, bis, thresholds, ready: !!db && !!bis && (!withThresholds || !!thresholds) };
}

/**
 * The gear data files for a view: available at once when another view loaded
 * them already, otherwise fetched (once per page) when the view opens.
 */
export function useGearData(options: { thresholds?: boolean } = {}): GearDataState {
  const withThresholds = options.thresholds ?? false;
  const [state, setState] = useState(() => snapshot(withThresholds));

  useEffect(() => {
    if (state.ready) return;
    let live = true;
    const loads: Promise<unknown>[] = [loadItemDatabase(), loadBisData()];
    if (withThresholds) loads.push(loadRaidThresholds());
    // The loaders never reject; each settles on its file or its fallback.
    void Promise.all(loads).then(() => {
      if (live) setState(snapshot(withThresholds));
    });
    return () => {
      live = false;
    };
  }, [state.ready, withThresholds]);

  return state;
}
