import { useEffect, useState } from "react";
import { Download, TriangleAlert, X } from "lucide-react";
import { call } from "@/bridge";
import { Button, IconButton } from "@/components/Button";
import { ADDON_DOWNLOAD_URL, openExternal } from "./links";

/** Shown when the game folder lacks the companion addon that records the characters. */
export function AddonBanner() {
  const [missing, setMissing] = useState(false);
  const [dismissed, setDismissed] = useState(false);

  useEffect(() => {
    let live = true;
    call("IsAddonInstalled")
      .then((installed) => live && setMissing(installed === false))
      .catch((e) => console.warn("could not tell whether the addon is installed", e));
    return () => {
      live = false;
    };
  }, []);

  if (!missing || dismissed) return null;
  return (
    <div role="status" className="flex items-center gap-3 border-b border-warn/30 bg-warn/10 px-4 py-2 text-sm">
      <TriangleAlert aria-hidden className="h-4 w-4 shrink-0 text-warn" />
      <p className="min-w-0 flex-1 truncate">
        <span className="font-semibold text-ink">WoW addon not detected.</span>{" "}
        <span className="text-ink-muted">Install the Velmora Companion addon to sync your character data.</span>
      </p>
      <Button className="!px-3 !py-1 text-xs" onClick={() => void openExternal(ADDON_DOWNLOAD_URL)}>
        <Download aria-hidden className="h-3.5 w-3.5" />
        Download Addon
      </Button>
      <IconButton label="Dismiss" className="!h-7 !w-7" onClick={() => setDismissed(true)}>
        <X aria-hidden className="h-4 w-4" />
      </IconButton>
    </div>
  );
}
