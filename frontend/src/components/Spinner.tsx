import { LoaderCircle } from "lucide-react";

interface SpinnerProps {
  className?: string;
  /** Announced to screen readers; without it the spinner is decorative. */
  label?: string;
}

export function Spinner({ className = "h-4 w-4", label }: SpinnerProps) {
  const icon = <LoaderCircle aria-hidden className={`animate-spin motion-reduce:animate-none ${className}`} />;
  if (!label) return icon;
  return (
    <span role="status" className="inline-flex items-center">
      {icon}
      <span className="sr-only">{label}</span>
    </span>
  );
}

/** A centred "Loading..." for whole screens and views. */
export function LoadingState({ text = "Loading..." }: { text?: string }) {
  return (
    <div role="status" className="flex h-full min-h-40 w-full items-center justify-center gap-3 text-ink-muted">
      <LoaderCircle aria-hidden className="h-5 w-5 animate-spin text-accent motion-reduce:animate-none" />
      <span>{text}</span>
    </div>
  );
}
