import { call } from "@/bridge";

/**
 * Opens an address in the player's browser. The program hands it to the
 * system (the window never navigates away from the page; in a plain browser
 * the bridge opens a tab); when it cannot, a new tab opens here.
 */
export async function openExternal(url: string): Promise<void> {
  try {
    await call("OpenAuthURL", url);
  } catch (e) {
    console.warn("the program could not open the address, using a new tab", e);
    window.open(url, "_blank", "noopener,noreferrer");
  }
}
