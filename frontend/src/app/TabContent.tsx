import { Suspense } from "react";
import { ErrorBoundary } from "@/components/ErrorBoundary";
import { ErrorState } from "@/components/ErrorState";
import { LoadingState } from "@/components/Spinner";
import { errorText } from "@/bridge";
import { tabDefinition, type TabId } from "./tabs";

/** The active tab's view, loaded on demand; a failing view offers a retry instead of a blank page. */
export function TabContent({ tab }: { tab: TabId }) {
  const { view: View, label } = tabDefinition(tab);
  return (
    <ErrorBoundary
      key={tab}
      fallback={(error, reset) => <ErrorState title={`${label} could not be shown`} message={errorText(error)} onRetry={reset} />}
    >
      <Suspense fallback={<LoadingState />}>
        <View />
      </Suspense>
    </ErrorBoundary>
  );
}
