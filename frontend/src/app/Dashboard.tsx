import { useEffect, useState } from "react";
import { Inbox, RotateCw } from "lucide-react";
import { useAppStore } from "@/state/appStore";
import { usePhaseStore } from "@/state/phaseStore";
import { Button } from "@/components/Button";
import { Sidebar } from "./Sidebar";
import { TabContent } from "./TabContent";

// Mouse buttons 3 and 4 are the thumb buttons "back" and "forward".
const MOUSE_BACK = 3;
const MOUSE_FORWARD = 4;

export function Dashboard() {
  const activeTab = useAppStore((s) => s.activeTab);
  const hasAccount = useAppStore((s) => s.accountData !== null);

  useEffect(() => {
    void usePhaseStore.getState().loadPhases();
  }, []);

  useEffect(() => {
    const onMouseUp = (event: MouseEvent) => {
      if (event.button === MOUSE_BACK) {
        event.preventDefault();
        useAppStore.getState().goBack();
      } else if (event.button === MOUSE_FORWARD) {
        event.preventDefault();
        useAppStore.getState().goForward();
      }
    };
    window.addEventListener("mouseup", onMouseUp);
    return () => window.removeEventListener("mouseup", onMouseUp);
  }, []);

  return (
    <div className="flex min-h-0 flex-1">
      <Sidebar />
      <main data-tour="overview" className="relative min-w-0 flex-1 overflow-y-auto bg-page">
        {hasAccount ? <TabContent tab={activeTab} /> : <NoAccountData />}
      </main>
      <ItemDetailPanelSlot />
    </div>
  );
}

/**
 * Where the item detail panel goes; it serves every tab, so it sits beside the
 * content rather than inside one view. Replace with the Item Browser's
 * `ItemDetailPanel` export.
 */
function ItemDetailPanelSlot() {
  return null;
}

function NoAccountData() {
  const syncError = useAppStore((s) => s.syncError);
  const [busy, setBusy] = useState(false);
  const retry = async () => {
    setBusy(true);
    try {
      await useAppStore.getState().refreshAccount();
    } catch {
      // refreshAccount keeps the failure as syncError, shown below.
    } finally {
      setBusy(false);
    }
  };
  return (
    <div className="flex h-full flex-col items-center justify-center gap-3 p-8 text-center">
      <Inbox aria-hidden className="h-10 w-10 text-ink-faint" />
      <p className="font-display text-lg text-ink">No account data loaded</p>
      {syncError ? <p className="max-w-md break-words text-sm text-bad">{syncError}</p> : null}
      <Button onClick={() => void retry()} disabled={busy}>
        <RotateCw aria-hidden className={`h-4 w-4 ${busy ? "animate-spin motion-reduce:animate-none" : ""}`} />
        Try Again
      </Button>
    </div>
  );
}
