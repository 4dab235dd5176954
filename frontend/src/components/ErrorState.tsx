import { CircleAlert, RotateCw } from "lucide-react";
import { Button } from "./Button";

interface ErrorStateProps {
  title?: string;
  /** The program's error text, shown as it is. */
  message?: string | null;
  onRetry?: () => void;
  retryLabel?: string;
}

/** A failed read: what went wrong and a way to try again. */
export function ErrorState({ title = "Something went wrong", message, onRetry, retryLabel = "Try Again" }: ErrorStateProps) {
  return (
    <div role="alert" className="flex h-full min-h-40 w-full flex-col items-center justify-center gap-3 p-8 text-center">
      <CircleAlert aria-hidden className="h-8 w-8 text-bad" />
      <h2 className="font-display text-lg text-ink">{title}</h2>
      {message ? <p className="max-w-md break-words text-sm text-ink-muted">{message}</p> : null}
      {onRetry ? (
        <Button onClick={onRetry}>
          <RotateCw aria-hidden className="h-4 w-4" />
          {retryLabel}
        </Button>
      ) : null}
    </div>
  );
}
