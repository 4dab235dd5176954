// The vendor's addresses the page links to. They are build settings: set
// VITE_SITE_URL, VITE_DISCORD_URL or VITE_KOFI_URL when building to change them.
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
