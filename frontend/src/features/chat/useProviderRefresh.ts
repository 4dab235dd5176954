import { useEffect } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { refreshProviders } from "@/state/useProviders";

export const PROVIDER_REFRESH_MS = 60_000;

/**
 * Keeps the provider list current while a chat is on screen: once on mount,
 * every minute and whenever the window gains focus (a CLI installed meanwhile shows up).
 */
export function useProviderRefresh(): void {
  const client = useQueryClient();
  useEffect(() => {
    const refresh = () => {
      refreshProviders(client).catch((e: unknown) => console.warn("providers could not be refreshed", e));
    };
    refresh();
    const timer = window.setInterval(refresh, PROVIDER_REFRESH_MS);
    window.addEventListener("focus", refresh);
    return () => {
      window.clearInterval(timer);
      window.removeEventListener("focus", refresh);
    };
  }, [client]);
}
