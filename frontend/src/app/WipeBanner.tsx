import { useEffect, useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { ArchiveRestore, TriangleAlert, X } from "lucide-react";
import { bridge } from "@/bridge";
import { Button, IconButton } from "@/components/Button";
import { queries } from "@/state/queries";
import { useAppStore } from "@/state/appStore";
import { copyTime, currentWipes, wipeLoss } from "@/features/backups/backupsText";

// Copies are kept on a task after each read; the list is looked at again now
// and then so a wipe found by the developer server (no events) shows too.
const RECHECK_MS = 30_000;

/** Shown while an account's newest data-file copy looks wiped: the game wrote it out with far less than before. */
export function WipeBanner() {
  const client = useQueryClient();
  const copies = useQuery({ ...queries.dataFileCopies(), refetchInterval: RECHECK_MS });
  const [dismissed, setDismissed] = useState<ReadonlySet<string>>(new Set());
  const setActiveTab = useAppStore((state) => state.setActiveTab);

  useEffect(
    () => bridge().on("data-file-wiped", () => void client.invalidateQueries({ queryKey: queries.dataFileCopies().queryKey })),
    [client],
  );

  const report = currentWipes(copies.data ?? []).find((wipe) => !dismissed.has(wipeKey(wipe.account, wipe.newestGood.id)));
  if (!report) return null;
  const dismiss = () => setDismissed((keys) => new Set(keys).add(wipeKey(report.account, report.newestGood.id)));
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
          dismiss();
        }}
      >
        <ArchiveRestore aria-hidden className="h-3.5 w-3.5" />
        View Backups
      </Button>
      <IconButton label="Dismiss" className="!h-7 !w-7" onClick={dismiss}>
        <X aria-hidden className="h-4 w-4" />
      </IconButton>
    </div>
  );
}

const wipeKey = (account: string, goodId: string) => `${account}\n${goodId}`;
