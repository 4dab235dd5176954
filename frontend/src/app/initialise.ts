// Start-up once the bridge is chosen: read the account of the game folder the
// program found on its own, and learn the sign-in state. Nothing here may keep
// the page from leaving "Loading...".
import type { QueryClient } from "@tanstack/react-query";
import { call } from "@/bridge";
import { useAppStore } from "@/state/appStore";
import { useAuthStore } from "@/state/authStore";
import { queries, queryClient } from "@/state/queries";

export async function initialise(client: QueryClient = queryClient): Promise<void> {
  await loadAccount(client);
  // The sign-in state is read even when the game could not be found, so that a
  // signed-in player is not sent to the sign-in screen by a missing folder.
  try {
    await loadAuthState();
  } catch (e) {
    console.warn("the sign-in state could not be read", e);
  }
  useAppStore.getState().setInitialized(true);
}

/**
 * The program looks for the game while it starts. Without a folder (none, or
 * not found yet) there is no account: the set-up screen shows, and the
 * program's "data-updated" or the set-up reads the account later.
 */
async function loadAccount(client: QueryClient): Promise<void> {
  let folder: string;
  try {
    folder = await call("GetWoWPath");
  } catch (e) {
    // Unknown: the screens read the account when they first show.
    console.warn("the game folder could not be read", e);
    return;
  }
  if (!folder) {
    client.setQueryData(queries.account().queryKey, null);
    return;
  }
  // A failure stays in the query as the sync error.
  await client.prefetchQuery(queries.account());
}

async function loadAuthState(): Promise<void> {
  const auth = await call("GetAuthState");
  const store = useAuthStore.getState();
  if (auth?.isAuthenticated && auth.user) store.signedIn(auth.user);
  else if (auth?.token || auth?.deviceId) store.skipLogin();
}
