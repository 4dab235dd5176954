import { Check } from "lucide-react";
import { Spinner } from "@/components/Spinner";

export type StepState = "loading" | "current" | "complete" | "pending";

const LABELS = ["WoW Path", "Addon", "Ready"] as const;

/** The three set-up steps; `current` is 0, 1 or 2. */
export function StepIndicator({ current, loading }: { current: number; loading: boolean }) {
  const stateOf = (index: number): StepState =>
    index < current ? "complete" : index > current ? "pending" : loading ? "loading" : "current";
  return (
    <ol className="mb-6 flex items-center" aria-label="Set-up progress">
      {LABELS.map((label, index) => {
        const state = stateOf(index);
        return (
          <li key={label} className="flex flex-1 items-center last:flex-none" aria-current={state === "current" || state === "loading" ? "step" : undefined}>
            <span className="flex items-center gap-2" data-state={state}>
              <span
                className={`flex h-7 w-7 shrink-0 items-center justify-center rounded-full border text-xs font-semibold ${
                  state === "complete"
                    ? "border-good bg-good/15 text-good"
                    : state === "pending"
                      ? "border-edge text-ink-faint"
                      : "border-accent bg-accent/15 text-accent"
                }`}
              >
                {state === "complete" ? (
                  <Check aria-hidden className="h-4 w-4" />
                ) : state === "loading" ? (
                  <Spinner className="h-3.5 w-3.5" />
                ) : (
                  index + 1
                )}
              </span>
              <span className={`whitespace-nowrap text-sm ${state === "pending" ? "text-ink-faint" : "font-medium text-ink"}`}>{label}</span>
              <span className="sr-only">{` (${state})`}</span>
            </span>
            {index < LABELS.length - 1 ? (
              <span aria-hidden className={`mx-3 h-px flex-1 ${index < current ? "bg-good/60" : "bg-edge"}`} />
            ) : null}
          </li>
        );
      })}
    </ol>
  );
}
