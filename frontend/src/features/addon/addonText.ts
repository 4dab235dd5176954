// What the add-on banner says about the add-on in the game folder.
import type { AddonStatus } from "@/bridge";

export interface AddonNotice {
  title: string;
  detail: string;
  action: "Install Addon" | "Update Addon";
}

/** Nothing when the add-on is there and current; otherwise what to tell the player. */
export function addonNotice(status: AddonStatus | null): AddonNotice | null {
  if (!status) return null;
  if (!status.installed) {
    return {
      title: "WoW addon not detected.",
      detail: "Install the Velmora Companion addon to sync your character data.",
      action: "Install Addon",
    };
  }
  if (status.updateAvailable) {
    const from = status.installedVersion ? `v${status.installedVersion}` : "an older version";
    return {
      title: "Addon update available",
      detail: `Velmora Companion ${from} is installed; this Velmora carries v${status.bundledVersion}.`,
      action: "Update Addon",
    };
  }
  return null;
}

/** Said after an install: the game reads add-ons only when it loads its interface. */
export const RELOAD_HINT = "If WoW is running, type /reload to load it.";
