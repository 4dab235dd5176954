import { call } from "@/bridge";

/**
 * Opens a web address in the user's browser. Every bridge answers OpenAuthURL
 * (the window hands it to the system, a plain browser opens a tab); a failure
 * still opens a tab.
 */
export function openInBrowser(url: string): void {
  call("OpenAuthURL", url).catch((e: unknown) => {
    console.warn("the program could not open the address, using a new tab", e);
    window.open(url, "_blank", "noopener,noreferrer");
  });
}
