import { Hourglass } from "lucide-react";

/** Stands in for a view that has not been built yet. */
export function ComingSoon({ title }: { title: string }) {
  return (
    <div className="flex h-full flex-col items-center justify-center gap-3 p-8 text-center">
      <Hourglass aria-hidden className="h-10 w-10 text-accent" />
      <h2 className="font-display text-2xl text-ink">{title}</h2>
      <p className="text-ink-muted">Coming soon.</p>
    </div>
  );
}
