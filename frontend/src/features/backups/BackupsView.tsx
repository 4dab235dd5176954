import { useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { toast } from "sonner";
import { ArchiveRestore, TriangleAlert } from "lucide-react";
import { call, errorText } from "@/bridge";
import type { DataFileCopy } from "@/bridge";
import { queries, invalidateOnDataUpdate } from "@/state/queries";
import { Button } from "@/components/Button";
import { Dialog } from "@/components/Dialog";
import { ErrorState } from "@/components/ErrorState";
import { LoadingState, Spinner } from "@/components/Spinner";
import { copyContents, copyTime, formatBytes } from "./backupsText";
import { CopyBudget } from "./CopyBudget";

interface Choice {
  account: string;
  copy: DataFileCopy;
}

/** The kept copies of each game account's data file, and putting one back. */
export default function BackupsView() {
  const copies = useQuery(queries.dataFileCopies());
  const client = useQueryClient();
  const [choice, setChoice] = useState<Choice | null>(null);
  const [restoring, setRestoring] = useState(false);

  if (copies.isPending) return <LoadingState />;
  if (copies.isError) {
    return <ErrorState title="Failed to load the backups" message={errorText(copies.error)} onRetry={() => void copies.refetch()} />;
  }
  const accounts = copies.data ?? [];

  const restore = async () => {
    if (!choice) return;
    setRestoring(true);
    try {
      await call("RestoreDataFileCopy", choice.account, choice.copy.id);
      toast.success(`Restored the copy of ${copyTime(choice.copy.time)}`, {
        description: "The file as it was is kept as a copy too.",
      });
      setChoice(null);
      await invalidateOnDataUpdate(client);
    } catch (e) {
      toast.error("Could not restore the copy", { description: errorText(e), duration: 8000 });
    } finally {
      setRestoring(false);
    }
  };

  return (
    <div className="h-full overflow-y-auto p-6">
      <header className="mb-4 flex flex-wrap items-start justify-between gap-4">
        <div>
          <h1 className="font-display text-2xl text-ink">Backups</h1>
          <p className="mt-1 max-w-2xl text-sm text-ink-muted">
            A copy of each account's addon data is kept whenever the game saves new data: every copy of the last week, one a
            day for three months, one a month after that. If the game ever writes the file out empty, put a good copy back
            here.
          </p>
        </div>
        <CopyBudget />
      </header>

      {accounts.length === 0 ? (
        <div className="flex flex-col items-center gap-2 rounded-lg border border-edge bg-panel p-10 text-center">
          <ArchiveRestore aria-hidden className="h-10 w-10 text-ink-faint" />
          <p className="text-sm text-ink">No backups yet</p>
          <p className="text-xs text-ink-muted">A copy is kept the next time your addon data is read</p>
        </div>
      ) : (
        accounts.map(({ account, copies: list }) => (
          <section key={account} aria-label={`Account ${account}`} className="mb-6 rounded-lg border border-edge bg-panel">
            <h2 className="border-b border-edge px-4 py-2 text-sm font-semibold text-ink">
              {account} <span className="font-normal text-ink-muted">· {list.length === 1 ? "1 copy" : `${list.length} copies`}</span>
            </h2>
            <table className="w-full text-sm">
              <thead>
                <tr className="text-left text-xs uppercase tracking-wide text-ink-muted">
                  <th className="px-4 py-2 font-medium">Kept</th>
                  <th className="px-4 py-2 font-medium">Contents</th>
                  <th className="px-4 py-2 text-right font-medium">Size</th>
                  <th className="px-4 py-2">
                    <span className="sr-only">Actions</span>
                  </th>
                </tr>
              </thead>
              <tbody>
                {list.map((copy, index) => (
                  <tr key={copy.id} className="border-t border-edge">
                    <td className="whitespace-nowrap px-4 py-2 text-ink">
                      {copyTime(copy.time)}
                      {index === 0 ? <span className="ml-2 text-xs text-ink-muted">(newest)</span> : null}
                    </td>
                    <td className="px-4 py-2 text-ink-muted">
                      {copy.wiped ? (
                        <span className="mr-2 inline-flex items-center gap-1 rounded bg-bad/15 px-1.5 py-0.5 text-xs font-medium text-bad">
                          <TriangleAlert aria-hidden className="h-3 w-3" />
                          Looks wiped
                        </span>
                      ) : null}
                      {copyContents(copy)}
                    </td>
                    <td className="whitespace-nowrap px-4 py-2 text-right tabular-nums text-ink-muted">{formatBytes(copy.size)}</td>
                    <td className="px-4 py-2 text-right">
                      <Button className="!px-3 !py-1 text-xs" onClick={() => setChoice({ account, copy })}>
                        Restore
                      </Button>
                    </td>
                  </tr>
                ))}
              </tbody>
            </table>
          </section>
        ))
      )}

      <Dialog
        open={choice !== null}
        onClose={() => (restoring ? undefined : setChoice(null))}
        title="Restore this copy?"
        footer={
          <>
            <Button onClick={() => setChoice(null)} disabled={restoring}>
              Cancel
            </Button>
            <Button variant="primary" onClick={() => void restore()} disabled={restoring}>
              {restoring ? <Spinner className="h-4 w-4" /> : null}
              Restore
            </Button>
          </>
        }
      >
        {choice ? (
          <div className="space-y-2 text-sm text-ink">
            <p>
              The data file of <strong>{choice.account}</strong> becomes the copy of {copyTime(choice.copy.time)}:{" "}
              {copyContents(choice.copy)}.
            </p>
            <p className="text-ink-muted">
              Close the game first. The file as it is now is kept as a copy, so this can be undone.
            </p>
          </div>
        ) : null}
      </Dialog>
    </div>
  );
}
