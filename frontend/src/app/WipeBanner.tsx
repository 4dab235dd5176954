import { useEffect, useState } from "react";
import { ArchiveRestore, TriangleAlert, X } from "lucide-react";
import { bridge } from "@/bridge";
import type { WipeReport } from "@/bridge";
import { Button, IconButton } from "@/components/Button";
import { useAppStore } from "@/state/appStore";
import { copyTime, wipeLoss } from "@/features/backups/backupsText";

/** Shown when the game wrote an account's data file out with far less than before. */
export function WipeBanner() {
  const [report, setReport] = useState<WipeReport | null>(null);
  const setActiveTab = useAppStore((state) => state.setActiveTab);

  useEffect(() => bridge().on("data-file-wiped", (wipe) => setReport(wipe)), []);

  if (!report) return null;
  return (
    <div role="alert" className="flex items-center gap-3 border-b border-bad/30 bg-bad/10 px-4 py-2 text-sm">
      <TriangleAlert aria-hidden className="h-4 w-4 shrink-0 text-bad" />
      <p className="min-w-0 flex-1">
        <span className="font-semibold text-ink">The addon data of {report.account} looks wiped.</span>{" "}
        <span className="text-ink-muted">
          {wipeLoss(report)} The newest good copy is from {copyTime(report.newestGood.time)}.
        </span>
      </p>
      <Button
        className="!px-3 !py-1 text-xs"
        onClick={() => {
          setActiveTab("backups");
          setReport(null);
        }}
      >
        <ArchiveRestore aria-hidden className="h-3.5 w-3.5" />
        View Backups
      </Button>
      <IconButton label="Dismiss" className="!h-7 !w-7" onClick={() => setReport(null)}>
        <X aria-hidden className="h-4 w-4" />
      </IconButton>
    </div>
  );
}
