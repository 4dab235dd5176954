import { useMemo } from "react";
import { bisScore, epTotal, useGearPlannerStore } from "@/features/gear";
import { usePlannerView } from "./plannerContext";

/** How close the plan is to the best-in-slot lists, or its EP alone when the specialisation has no lists. */
export function BisSummary() {
  const { bis, specId, phase } = usePlannerView();
  const items = useGearPlannerStore((s) => s.equippedItems);
  const score = useMemo(() => bisScore(bis, items, specId, phase), [bis, items, specId, phase]);
  const ep = useMemo(() => epTotal(Object.values(items), specId).toFixed(1), [items, specId]);
  const count = Object.keys(items).length;

  if (score.slotsWithBiS === 0) {
    return (
      <section aria-label="Summary" className="flex items-baseline justify-end gap-3">
        <span className="font-display text-lg tabular-nums text-accent">{`${ep} EP`}</span>
        <span className="text-sm text-ink-muted">{`${count} items equipped`}</span>
      </section>
    );
  }

  return (
    <section aria-label="Summary" className="flex flex-col gap-1">
      <div className="flex flex-wrap items-baseline justify-between gap-x-4">
        <span className="font-display text-lg leading-none tabular-nums text-accent">
          {`${score.percentage}% `}
          <span className="text-sm text-ink-muted">BiS</span>
        </span>
        <span className="text-xs tabular-nums text-ink-muted">{`${ep} EP | ${score.slotsAtBiS}/${score.slotsWithBiS} slots`}</span>
      </div>
      <div
        role="progressbar"
        aria-label="Best-in-slot score"
        aria-valuenow={score.percentage}
        aria-valuemin={0}
        aria-valuemax={100}
        className="h-1.5 overflow-hidden rounded-full bg-page"
      >
        <div className="h-full rounded-full bg-accent transition-[width] duration-300" style={{ width: `${Math.min(100, score.percentage)}%` }} />
      </div>
    </section>
  );
}
