import { useEffect } from "react";
import { useSettingsStore } from "@/state/settingsStore";

export const PROVIDER_REFRESH_MS = 60_000;

function refresh(): void {
  useSettingsStore
    .getState()
    .refreshProviders()
    .catch((e: unknown) => console.warn("providers could not be refreshed", e));
}

/**
 * Keeps the provider list current while a chat is on screen: once on mount,
 * every minute and whenever the window gains focus (a CLI installed meanwhile shows up).
 */
export function useProviderRefresh(): void {
  useEffect(() => {
    refresh();
    const timer = window.setInterval(refresh, PROVIDER_REFRESH_MS);
    window.addEventListener("focus", refresh);
    return () => {
      window.clearInterval(timer);
      window.removeEventListener("focus", refresh);
    };
  }, []);
}
