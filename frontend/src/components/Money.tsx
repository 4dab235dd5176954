import { formatMoneyCompact } from "@/lib/format";

const UNIT_CLASS: Record<string, string> = { g: "text-accent", s: "text-ink-muted", c: "text-warn", k: "text-accent" };

/** A copper amount in the compact form, its units tinted like the game's coins. */
export function Money({ copper, className = "" }: { copper: number; className?: string }) {
  const text = formatMoneyCompact(copper);
  const parts = text.split(/(\d[\d.,]*)([gsck])/).filter(Boolean);
  return (
    <span className={`whitespace-nowrap tabular-nums ${className}`}>
      <span className="sr-only">{text}</span>
      {parts.map((part, i) =>
        UNIT_CLASS[part] ? (
          <span key={i} aria-hidden className={`${UNIT_CLASS[part]} text-[0.85em]`}>
            {part}
          </span>
        ) : (
          <span key={i} aria-hidden>
            {part}
          </span>
        ),
      )}
    </span>
  );
}
