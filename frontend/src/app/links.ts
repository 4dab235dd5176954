// The vendor's addresses the page links to. They are build settings: set
// VITE_SITE_URL, VITE_DISCORD_URL or VITE_KOFI_URL when building to change them.
import { call } from "@/bridge";

declare global {
  interface ImportMetaEnv {
    readonly VITE_SITE_URL?: string;
    readonly VITE_DISCORD_URL?: string;
    readonly VITE_KOFI_URL?: string;
  }
}

const env = import.meta.env;

export const SITE_URL = (env.VITE_SITE_URL || "https://velmora.app").replace(/\/+$/, "");
export const DISCORD_URL = env.VITE_DISCORD_URL || "https://discord.gg/velmora";
export const KOFI_URL = env.VITE_KOFI_URL || "https://ko-fi.com/velmora";

/** Opens an address in the player's browser; without the program's help, in a new tab. */
export async function openExternal(url: string): Promise<void> {
  try {
    await call("OpenAuthURL", url);
  } catch (e) {
    console.warn("the program could not open the address, using a new tab", e);
    window.open(url, "_blank", "noopener,noreferrer");
  }
}
