import { useEffect } from "react";
import { call } from "@/bridge";

/** F5 and Ctrl+R reload the page (the window has no browser menu); Ctrl+Q quits. */
export function useGlobalKeys(): void {
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const ctrl = event.ctrlKey || event.metaKey;
      const key = event.key.toLowerCase();
      if (event.key === "F5" || (ctrl && key === "r")) {
        event.preventDefault();
        window.location.reload();
      } else if (ctrl && key === "q") {
        event.preventDefault();
        call("QuitApp").catch((e) => console.warn("quit failed", e));
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);
}
