import { useEffect, useRef, useState } from "react";
import { ArrowDown, ArrowUp } from "lucide-react";
import { useGearPlannerStore, type SheetField, type StatSheet } from "@/features/gear";
import { lineText, STAT_SECTIONS, statMarks, type RatingMode, type StatMark } from "./statPanel";

const MARK_MS = 800;

interface StatPanelProps {
  sheet: StatSheet;
  hasBaseline: boolean;
}

/** The character sheet of the planned gear; values that moved with the last change carry a mark for a moment. */
export function StatPanel({ sheet, hasBaseline }: StatPanelProps) {
  const [mode, setMode] = useState<RatingMode>("rating");
  const [marks, setMarks] = useState<Partial<Record<SheetField, StatMark>>>({});
  const last = useRef<StatSheet | null>(null);

  useEffect(() => {
    const previous = last.current;
    last.current = sheet;
    if (!previous) return;
    useGearPlannerStore.getState().setPreviousStats(previous);
    const moved = statMarks(previous, sheet);
    if (Object.keys(moved).length === 0) return;
    setMarks(moved);
    const timer = window.setTimeout(() => setMarks({}), MARK_MS);
    return () => window.clearTimeout(timer);
  }, [sheet]);

  return (
    <section aria-label="Stats" className="flex flex-col gap-3 rounded-xl border border-edge bg-panel p-3">
      <div className="flex items-center justify-between gap-2">
        <h2 className="font-display text-sm text-ink">Stats</h2>
        <div role="group" aria-label="Show ratings as" className="flex rounded-md border border-edge bg-page p-0.5 text-xs">
          {(
            [
              ["rating", "Rating"],
              ["percent", "%"],
            ] as const
          ).map(([value, label]) => (
            <button
              key={value}
              type="button"
              aria-pressed={mode === value}
              onClick={() => setMode(value)}
              className={`rounded px-2 py-0.5 transition-colors ${mode === value ? "bg-accent text-accent-ink" : "text-ink-muted hover:text-ink"}`}
            >
              {label}
            </button>
          ))}
        </div>
      </div>
      {STAT_SECTIONS.map((section) => (
        <div key={section.title}>
          <h3 className="mb-1 font-display text-[11px] uppercase tracking-widest text-accent">{section.title}</h3>
          <dl className="text-sm">
            {section.lines.map((line) => {
              const text = lineText(sheet, line, mode, hasBaseline);
              const mark = marks[line.field];
              return (
                <div key={`${section.title}-${line.label}`} className="flex items-center justify-between gap-2 py-px">
                  <dt className="truncate text-ink-muted">{line.label}</dt>
                  <dd
                    title={text.title}
                    className={`flex items-center gap-1 tabular-nums transition-colors ${
                      mark === "up" ? "text-good" : mark === "down" ? "text-bad" : "text-ink"
                    }`}
                  >
                    {mark === "up" ? <ArrowUp aria-label="up" className="h-3 w-3" /> : null}
                    {mark === "down" ? <ArrowDown aria-label="down" className="h-3 w-3" /> : null}
                    {text.value}
                  </dd>
                </div>
              );
            })}
          </dl>
        </div>
      ))}
    </section>
  );
}
