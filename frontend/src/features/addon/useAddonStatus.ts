import { useCallback, useEffect, useState } from "react";
import { call } from "@/bridge";
import type { AddonStatus } from "@/bridge";

/** The add-on in the chosen game folder, read on mount; null while unknown (or when it cannot be told). */
export function useAddonStatus(): { status: AddonStatus | null; refresh: () => void } {
  const [status, setStatus] = useState<AddonStatus | null>(null);
  const [asked, setAsked] = useState(0);
  const refresh = useCallback(() => setAsked((n) => n + 1), []);
  useEffect(() => {
    let live = true;
    call("GetAddonStatus")
      .then((answer) => live && setStatus(answer))
      .catch((e) => console.warn("could not tell whether the addon is installed", e));
    return () => {
      live = false;
    };
  }, [asked]);
  return { status, refresh };
}
