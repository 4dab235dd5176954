const TONES: Record<string, string> = {
  BUY: "border-good/40 bg-good/15 text-good",
  SELL: "border-accent/50 bg-accent/15 text-accent",
  HOLD: "border-edge bg-panel-raised text-ink-muted",
  HOT: "border-bad/40 bg-bad/15 text-bad",
  CRAFT: "border-quality-rare/40 bg-quality-rare/15 text-quality-rare",
};

/** "BUY", "SELL", "HOLD", "HOT", "CRAFT" as a small badge; "—" stays plain. */
export function SignalBadge({ signal, large = false }: { signal: string; large?: boolean }) {
  const tone = TONES[signal];
  if (!tone) return <span className="text-xs text-ink-faint">{signal}</span>;
  return (
    <span
      className={`inline-flex items-center rounded border font-semibold tracking-wider ${tone} ${
        large ? "px-2 py-0.5 text-xs" : "px-1.5 py-px text-[10px]"
      }`}
    >
      {signal}
    </span>
  );
}
