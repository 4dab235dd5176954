import { useCallback, useRef, useState } from "react";
import { call, errorText } from "@/bridge";

export type InstallState =
  | { phase: "idle" }
  | { phase: "installing" }
  | { phase: "installed"; version: string }
  | { phase: "failed"; error: string };

/** Installs the program's add-on into the chosen game folder; one install at a time. */
export function useAddonInstall(onInstalled?: (version: string) => void) {
  const [state, setState] = useState<InstallState>({ phase: "idle" });
  const running = useRef(false);
  const install = useCallback(async () => {
    if (running.current) return;
    running.current = true;
    setState({ phase: "installing" });
    try {
      const version = await call("InstallAddon");
      setState({ phase: "installed", version });
      onInstalled?.(version);
    } catch (e) {
      setState({ phase: "failed", error: errorText(e) || "The addon could not be installed" });
    } finally {
      running.current = false;
    }
  }, [onInstalled]);
  return { state, install };
}
