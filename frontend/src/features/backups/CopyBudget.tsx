import { useId, useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { call, errorText } from "@/bridge";
import { queries } from "@/state/queries";
import { budgetChoices, formatBudget } from "./backupsText";

/** How much room the copies may take together; the oldest go first beyond it. */
export function CopyBudget() {
  const id = useId();
  const budget = useQuery(queries.dataFileCopyBudget());
  const client = useQueryClient();
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);

  if (budget.isError) return null;
  const current = budget.data ?? 500;

  const choose = async (megabytes: number) => {
    setSaving(true);
    setError(null);
    try {
      await call("SetDataFileCopyBudget", megabytes);
      client.setQueryData(queries.dataFileCopyBudget().queryKey, megabytes);
    } catch (e) {
      setError(errorText(e));
    } finally {
      setSaving(false);
    }
  };

  return (
    <div className="flex flex-col items-end gap-1">
      <label htmlFor={id} className="flex items-center gap-2 text-sm text-ink-muted">
        Keep at most
        <select
          id={id}
          value={current}
          disabled={budget.isPending || saving}
          onChange={(e) => void choose(Number(e.target.value))}
          className="rounded-md border border-edge bg-panel px-2 py-1 text-sm text-ink focus:outline-none focus-visible:ring-2 focus-visible:ring-accent disabled:opacity-60"
        >
          {budgetChoices(current).map((megabytes) => (
            <option key={megabytes} value={megabytes}>
              {formatBudget(megabytes)}
            </option>
          ))}
        </select>
        of copies
      </label>
      {error ? (
        <p role="alert" className="text-xs text-bad">
          {error}
        </p>
      ) : null}
    </div>
  );
}
