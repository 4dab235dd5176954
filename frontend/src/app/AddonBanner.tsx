import { useCallback, useEffect, useState } from "react";
import { CircleCheck, Download, TriangleAlert, X } from "lucide-react";
import { Button, IconButton } from "@/components/Button";
import { Spinner } from "@/components/Spinner";
import { addonNotice, RELOAD_HINT, useAddonInstall, useAddonStatus } from "@/features/addon";

const CONFIRMATION_MS = 8000;

/** Shown when the game folder lacks the companion addon, or holds an older one than this Velmora carries. */
export function AddonBanner() {
  const { status, refresh } = useAddonStatus();
  const [dismissed, setDismissed] = useState(false);
  const [confirming, setConfirming] = useState(false);

  const onInstalled = useCallback(() => {
    setConfirming(true);
    refresh();
  }, [refresh]);
  const { state, install } = useAddonInstall(onInstalled);

  useEffect(() => {
    if (!confirming) return;
    const timer = setTimeout(() => setConfirming(false), CONFIRMATION_MS);
    return () => clearTimeout(timer);
  }, [confirming]);

  if (dismissed) return null;
  if (confirming && state.phase === "installed") {
    return (
      <div role="status" className="flex items-center gap-3 border-b border-good/30 bg-good/10 px-4 py-2 text-sm">
        <CircleCheck aria-hidden className="h-4 w-4 shrink-0 text-good" />
        <p className="min-w-0 flex-1 truncate">
          <span className="font-semibold text-ink">Addon installed</span>{" "}
          <span className="text-ink-muted">{RELOAD_HINT}</span>
        </p>
        <IconButton label="Dismiss" className="!h-7 !w-7" onClick={() => setConfirming(false)}>
          <X aria-hidden className="h-4 w-4" />
        </IconButton>
      </div>
    );
  }
  const notice = addonNotice(status);
  if (!notice) return null;
  const installing = state.phase === "installing";
  return (
    <div role="status" className="flex items-center gap-3 border-b border-warn/30 bg-warn/10 px-4 py-2 text-sm">
      <TriangleAlert aria-hidden className="h-4 w-4 shrink-0 text-warn" />
      <p className="min-w-0 flex-1 truncate">
        <span className="font-semibold text-ink">{notice.title}</span>{" "}
        {state.phase === "failed" ? (
          <span className="text-bad" title={state.error}>
            {state.error}
          </span>
        ) : (
          <span className="text-ink-muted">{notice.detail}</span>
        )}
      </p>
      <Button className="!px-3 !py-1 text-xs" onClick={() => void install()} disabled={installing}>
        {installing ? <Spinner className="h-3.5 w-3.5" /> : <Download aria-hidden className="h-3.5 w-3.5" />}
        {notice.action}
      </Button>
      <IconButton label="Dismiss" className="!h-7 !w-7" onClick={() => setDismissed(true)}>
        <X aria-hidden className="h-4 w-4" />
      </IconButton>
    </div>
  );
}
