// What the page does when the program reports a change.
import type { QueryClient } from "@tanstack/react-query";
import { toast } from "sonner";
import { call } from "@/bridge";
import { useAuthStore } from "@/state/authStore";
import { invalidateOnDataUpdate, queries, queryClient } from "@/state/queries";

/** "data-updated": the game rewrote its files. */
export async function onDataUpdated(client: QueryClient = queryClient): Promise<void> {
  // The account is always on screen, so it is read again before this resolves.
  await invalidateOnDataUpdate(client);
  if (client.getQueryState(queries.account().queryKey)?.status === "error") {
    toast.error("Sync failed", { description: "Could not reload data from WoW. Try refreshing manually.", duration: 6000 });
  } else {
    toast.success("Character data synced", { description: "Reload detected — latest data loaded from WoW.", duration: 4000 });
  }
}

/** "auth-callback": the browser sign-in delivered a token. */
export async function onAuthCallback(): Promise<void> {
  try {
    const auth = await call("GetAuthState");
    if (!auth?.isAuthenticated || !auth.user) return;
    useAuthStore.getState().signedIn(auth.user);
    const who = auth.user.name || auth.user.email;
    toast.success("Signed in", { description: `Welcome, ${who}!`, duration: 4000 });
  } catch (e) {
    console.warn("the sign-in state could not be read after the callback", e);
  }
}
