import { useEffect, useState } from "react";
import { ArrowDownToLine, CircleCheck, CircleX, FileText, X } from "lucide-react";
import { bridge, call, errorText } from "@/bridge";
import type { UpdateInfo, UpdateProgress } from "@/bridge";
import { openExternal } from "@/lib/openExternal";
import { Button, IconButton } from "@/components/Button";
import { Spinner } from "@/components/Spinner";

/** Offers a newer release, then follows its download and installation to "Restart Now". */
export function UpdateBanner() {
  const [info, setInfo] = useState<UpdateInfo | null>(null);
  const [progress, setProgress] = useState<UpdateProgress | null>(null);
  const [dismissed, setDismissed] = useState(false);

  useEffect(() => {
    const announce = (update: UpdateInfo) => {
      if (!update?.available) return;
      setInfo(update);
      setDismissed(false);
    };
    const offAvailable = bridge().on("update-available", announce);
    const offProgress = bridge().on("update-progress", (step) => {
      setProgress(step);
      setDismissed(false);
    });
    call("CheckForUpdate")
      .then((update) => update && announce(update))
      .catch(() => {
        // No update offer is the quiet outcome of a failed check.
      });
    return () => {
      offAvailable();
      offProgress();
    };
  }, []);

  const updateNow = async () => {
    setProgress({ stage: "checking", percent: 0, message: "Starting update..." });
    try {
      await call("PerformUpdate");
    } catch (e) {
      setProgress({ stage: "error", percent: 0, message: "Update failed", error: errorText(e) });
    }
  };

  const openReleaseNotes = async () => {
    try {
      const url = await call("GetReleasePageURL");
      if (url) await openExternal(url);
    } catch (e) {
      console.warn("the release page address could not be read", e);
    }
  };

  const close = () => {
    setProgress(null);
    setDismissed(true);
  };

  if (progress) {
    const done = progress.stage === "done";
    const failed = progress.stage === "error";
    const percent = Math.max(0, Math.min(100, Number(progress.percent) || 0));
    return (
      <div role="status" className="flex items-center gap-3 border-b border-edge bg-panel-raised px-4 py-2 text-sm">
        {done ? (
          <CircleCheck aria-label="Done" className="h-4 w-4 shrink-0 text-good" />
        ) : failed ? (
          <CircleX aria-label="Failed" className="h-4 w-4 shrink-0 text-bad" />
        ) : (
          <Spinner className="h-4 w-4 shrink-0 text-accent" />
        )}
        <p className="min-w-0 truncate">
          <span className="font-medium text-ink">{progress.message}</span>
          {failed && progress.error ? <span className="ml-2 text-bad">{progress.error}</span> : null}
        </p>
        {!done && !failed ? (
          <div
            role="progressbar"
            aria-label="Update progress"
            aria-valuemin={0}
            aria-valuemax={100}
            aria-valuenow={Math.round(percent)}
            className="h-1.5 w-48 shrink-0 overflow-hidden rounded-full bg-panel-raised"
          >
            <div className="h-full rounded-full bg-accent transition-[width] duration-300" style={{ width: `${percent}%` }} />
          </div>
        ) : null}
        <span className="flex-1" />
        {done && info ? (
          <Button variant="primary" className="!px-3 !py-1 text-xs" onClick={() => void call("RestartApp").catch((e) => console.warn("restart failed", e))}>
            Restart Now
          </Button>
        ) : null}
        {done || failed ? (
          <IconButton label="Close" className="!h-7 !w-7" onClick={close}>
            <X aria-hidden className="h-4 w-4" />
          </IconButton>
        ) : null}
      </div>
    );
  }

  if (!info || dismissed) return null;
  return (
    <div role="status" className="flex items-center gap-3 border-b border-edge bg-panel-raised px-4 py-2 text-sm">
      <ArrowDownToLine aria-hidden className="h-4 w-4 shrink-0 text-accent" />
      <p className="min-w-0 flex-1 truncate">
        <span className="font-semibold text-ink">
          {"v" + info.latestVersion}
          {" is available"}
        </span>{" "}
        <span className="text-ink-muted">{"(current: v" + info.currentVersion + ")"}</span>
      </p>
      {info.installedByPackageManager ? (
        <span className="shrink-0 text-xs text-ink-muted">Install it through your system's package manager</span>
      ) : (
        <Button variant="primary" className="!px-3 !py-1 text-xs" onClick={() => void updateNow()}>
          Update Now
        </Button>
      )}
      <IconButton label="View release notes" className="!h-7 !w-7" onClick={() => void openReleaseNotes()}>
        <FileText aria-hidden className="h-4 w-4" />
      </IconButton>
      <IconButton label="Dismiss" className="!h-7 !w-7" onClick={() => setDismissed(true)}>
        <X aria-hidden className="h-4 w-4" />
      </IconButton>
    </div>
  );
}
