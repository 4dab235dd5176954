import { errorText } from "@/bridge";
import { ErrorState } from "@/components/ErrorState";

/** What a gear view shows when its data files could not be loaded. */
export function GearDataError({ error, onRetry }: { error: Error; onRetry: () => void }) {
  return <ErrorState title="The item database could not be loaded" message={errorText(error)} onRetry={onRetry} />;
}
