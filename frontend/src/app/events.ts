// What the page does when the program reports a change.
import { toast } from "sonner";
import { call } from "@/bridge";
import { useAppStore } from "@/state/appStore";
import { useAuthStore } from "@/state/authStore";
import { useCrowdStore } from "@/state/crowdStore";
import { invalidateOnDataUpdate } from "@/state/queries";

/** "data-updated": the game rewrote its files. */
export async function onDataUpdated(): Promise<void> {
  let failed = false;
  try {
    await useAppStore.getState().refreshAccount();
  } catch {
    failed = true;
  }
  // Views read again either way: their own reads may well succeed.
  void invalidateOnDataUpdate();
  useCrowdStore.getState().forgetFetchTime();
  if (failed) {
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
