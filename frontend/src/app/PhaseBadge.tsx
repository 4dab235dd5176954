import { useEffect, useId, useRef, useState } from "react";
import { useMutation, useQuery } from "@tanstack/react-query";
import { Check, ChevronDown } from "lucide-react";
import { errorText } from "@/bridge";
import { mutations, queries } from "@/state/queries";
import { Spinner } from "@/components/Spinner";

/** The game's current content phase; a click lists the phases to choose another. */
export function PhaseBadge() {
  const current = useQuery(queries.phaseInfo()).data?.currentPhase ?? null;
  const allPhases = useQuery(queries.phaseConfig()).data?.phases ?? [];
  const setCurrentPhase = useMutation(mutations.setCurrentPhase());
  const [open, setOpen] = useState(false);
  const [saving, setSaving] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const root = useRef<HTMLDivElement>(null);
  const listId = useId();

  useEffect(() => {
    if (!open) return;
    const onPointer = (event: MouseEvent) => {
      if (!root.current?.contains(event.target as Node)) setOpen(false);
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") setOpen(false);
    };
    document.addEventListener("mousedown", onPointer);
    document.addEventListener("keydown", onKey);
    return () => {
      document.removeEventListener("mousedown", onPointer);
      document.removeEventListener("keydown", onKey);
    };
  }, [open]);

  if (!current) return null;

  const choose = async (phaseId: string) => {
    setSaving(phaseId);
    setError(null);
    try {
      await setCurrentPhase.mutateAsync(phaseId);
      setOpen(false);
    } catch (e) {
      setError(errorText(e));
    } finally {
      setSaving(null);
    }
  };

  const tooltip = `Current phase: ${current.name} — ${(current.majorContent ?? []).join(", ")}`;
  const choices = allPhases.filter((phase) => phase.id !== "prepatch");

  return (
    <div ref={root} className="relative">
      <button
        type="button"
        title={tooltip}
        aria-haspopup="true"
        aria-expanded={open}
        aria-controls={open ? listId : undefined}
        onClick={() => setOpen((o) => !o)}
        className="inline-flex items-center gap-1 rounded-full border border-accent/40 bg-accent/10 px-2.5 py-0.5 text-xs font-semibold tracking-wide text-accent transition-colors hover:bg-accent/20"
      >
        {current.shortName}
        <ChevronDown aria-hidden className={`h-3 w-3 transition-transform ${open ? "rotate-180" : ""}`} />
      </button>
      {open ? (
        <div
          id={listId}
          className="absolute left-0 top-full z-40 mt-2 max-h-[min(28rem,70vh)] w-80 overflow-y-auto rounded-lg border border-edge bg-panel p-1.5 shadow-2xl"
        >
          <p className="px-2.5 pb-1.5 pt-1 text-[11px] font-semibold uppercase tracking-wider text-ink-faint">Content phase</p>
          <ul className="space-y-0.5">
            {choices.map((phase) => {
              const isCurrent = phase.id === current.id;
              return (
                <li key={phase.id}>
                  <button
                    type="button"
                    aria-current={isCurrent ? "true" : undefined}
                    disabled={saving !== null}
                    onClick={() => void choose(phase.id)}
                    className={`flex w-full items-start gap-2.5 rounded-md px-2.5 py-2 text-left transition-colors hover:bg-panel-raised disabled:cursor-wait ${
                      isCurrent ? "bg-accent/10" : ""
                    }`}
                  >
                    <span className="mt-0.5 w-8 shrink-0 text-xs font-bold text-accent">{phase.shortName}</span>
                    <span className="min-w-0 flex-1">
                      <span className="block text-sm font-medium text-ink">{phase.name}</span>
                      {phase.majorContent?.length ? (
                        <span className="block text-xs leading-snug text-ink-muted">{phase.majorContent.join(", ")}</span>
                      ) : null}
                    </span>
                    {saving === phase.id ? (
                      <Spinner className="mt-0.5 h-4 w-4 text-accent" />
                    ) : isCurrent ? (
                      <Check aria-label="Current phase" className="mt-0.5 h-4 w-4 shrink-0 text-accent" />
                    ) : null}
                  </button>
                </li>
              );
            })}
          </ul>
          {error ? (
            <p role="alert" className="px-2.5 py-1.5 text-xs text-bad">
              {error}
            </p>
          ) : null}
        </div>
      ) : null}
    </div>
  );
}
