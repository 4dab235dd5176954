import { CircleCheck, CircleX } from "lucide-react";
import { formatNumber } from "@/lib/format";
import type { BenchmarkResult, Grade, TierResult } from "./readiness";

const GRADE_CLASSES: Readonly<Record<Grade, string>> = {
  S: "text-quality-legendary border-quality-legendary/50 bg-quality-legendary/10",
  A: "text-good border-good/50 bg-good/10",
  B: "text-good border-good/30 bg-good/5",
  C: "text-warn border-warn/50 bg-warn/10",
  D: "text-warn border-warn/30 bg-warn/5",
  F: "text-bad border-bad/50 bg-bad/10",
};

/** Percent benchmarks ("Melee Crit %") show their decimals; everything else whole numbers. */
function amount(value: number, label: string): string {
  return label.trim().endsWith("%") ? `${Math.round(value * 10) / 10}%` : formatNumber(value);
}

const barTone = (ratio: number) => (ratio >= 1 ? "bg-good" : ratio >= 0.8 ? "bg-accent" : ratio >= 0.5 ? "bg-warn" : "bg-bad");

/** One raid tier: grade, score, hard caps and benchmarks. */
export function TierCard({ tier }: { tier: TierResult }) {
  return (
    <article aria-label={tier.raidName} className="flex flex-col gap-3 rounded-xl border border-edge bg-panel p-4">
      <header className="flex items-center gap-3">
        <span
          aria-label={`Grade ${tier.grade}`}
          className={`flex h-12 w-12 shrink-0 items-center justify-center rounded-lg border font-display text-2xl font-bold ${GRADE_CLASSES[tier.grade]}`}
        >
          {tier.grade}
        </span>
        <div className="min-w-0 flex-1">
          <h3 className="font-display text-base leading-tight text-ink">
            {tier.raidName}
          </h3>
          <p className="text-xs tabular-nums text-ink-muted">{`${tier.score} / 100`}</p>
        </div>
      </header>

      {tier.hardCaps.length > 0 ? (
        <ul aria-label="Hard caps" className="flex flex-col gap-1.5">
          {tier.hardCaps.map((cap) => (
            <li key={cap.stat} className="rounded-md bg-panel-raised px-2.5 py-1.5 text-sm" title={cap.description}>
              <div className="flex items-center gap-2">
                {cap.passed ? (
                  <CircleCheck aria-label="reached" className="h-4 w-4 shrink-0 text-good" />
                ) : (
                  <CircleX aria-label="not reached" className="h-4 w-4 shrink-0 text-bad" />
                )}
                <span className="min-w-0 flex-1 truncate text-ink">{cap.label}</span>
                <span className="shrink-0 tabular-nums text-ink-muted">{`${formatNumber(cap.current)} / ${formatNumber(cap.required)}`}</span>
              </div>
              <p className="mt-0.5 line-clamp-2 text-[11px] leading-snug text-ink-faint">{cap.description}</p>
            </li>
          ))}
        </ul>
      ) : null}

      {tier.benchmarks.length > 0 ? (
        <ul aria-label="Benchmarks" className="flex flex-col gap-2">
          {tier.benchmarks.map((benchmark) => (
            <BenchmarkLine key={benchmark.stat} benchmark={benchmark} />
          ))}
        </ul>
      ) : null}
    </article>
  );
}

function BenchmarkLine({ benchmark }: { benchmark: BenchmarkResult }) {
  const percent = Math.round(benchmark.ratio * 100);
  return (
    <li className="text-xs">
      <div className="flex justify-between gap-2">
        <span className="truncate text-ink-muted">{benchmark.label}</span>
        <span className="shrink-0 tabular-nums text-ink">
          {`${amount(benchmark.current, benchmark.label)} / ${amount(benchmark.target, benchmark.label)}`}
        </span>
      </div>
      <div
        role="progressbar"
        aria-label={benchmark.label}
        aria-valuenow={percent}
        aria-valuemin={0}
        aria-valuemax={100}
        className="mt-1 h-1.5 overflow-hidden rounded-full bg-page"
      >
        <div className={`h-full rounded-full ${barTone(benchmark.ratio)}`} style={{ width: `${percent}%` }} />
      </div>
    </li>
  );
}
