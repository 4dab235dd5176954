// Start-up once the bridge is chosen: find the game, read the account, learn
// the sign-in state. Nothing here may keep the page from leaving "Loading...".
import { call, errorText } from "@/bridge";
import { hasCharacters, useAppStore } from "@/state/appStore";
import { useAuthStore } from "@/state/authStore";

export async function initialise(): Promise<void> {
  const app = useAppStore.getState();
  try {
    await loadAccount();
  } catch (e) {
    app.setSyncError(errorText(e));
  }
  // The sign-in state is read even when the game could not be found, so that a
  // signed-in player is not sent to the sign-in screen by a missing folder.
  try {
    await loadAuthState();
  } catch (e) {
    console.warn("the sign-in state could not be read", e);
  }
  app.setInitialized(true);
}

async function loadAccount(): Promise<void> {
  const path = await call("DetectWoWPath");
  if (!path) return;
  await call("SetWoWPath", path);
  try {
    const account = await call("GetAccountData");
    if (hasCharacters(account)) {
      useAppStore.getState().setAccountData(account);
      useAppStore.getState().setSetup(true);
    }
  } catch (e) {
    useAppStore.getState().setSyncError(errorText(e));
  }
}

async function loadAuthState(): Promise<void> {
  const auth = await call("GetAuthState");
  const store = useAuthStore.getState();
  if (auth?.isAuthenticated && auth.user) store.signedIn(auth.user);
  else if (auth?.token || auth?.deviceId) store.skipLogin();
}
