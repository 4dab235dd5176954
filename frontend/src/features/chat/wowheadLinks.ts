// Wowhead's tooltip script decorates item links it has seen; new links need a nudge.
const REFRESH_DELAY_MS = 120;

interface WowheadPower {
  refreshLinks?: () => void;
}

/** Asks the tooltip script, when it is loaded, to pick up item links added since its last pass. */
export function scheduleWowheadRefresh(): () => void {
  const timer = window.setTimeout(() => {
    const power = (window as unknown as { $WowheadPower?: WowheadPower }).$WowheadPower;
    try {
      power?.refreshLinks?.();
    } catch (e) {
      console.warn("Wowhead links could not be refreshed", e);
    }
  }, REFRESH_DELAY_MS);
  return () => window.clearTimeout(timer);
}
