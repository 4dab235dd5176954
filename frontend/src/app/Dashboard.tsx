import { lazy, Suspense, useEffect, useState } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { Inbox, RotateCw } from "lucide-react";
import { useAppStore } from "@/state/appStore";
import { refreshAccount, useAccount, useSyncError } from "@/state/useAccount";
import { useItemBrowserStore } from "@/features/gear";
import { Button } from "@/components/Button";
import { Sidebar } from "./Sidebar";
import { TabContent } from "./TabContent";

// Loaded the first time an item is opened, from any tab.
const ItemDetailPanel = lazy(() => import("@/features/itembrowser").then((m) => ({ default: m.ItemDetailPanel })));

// Mouse buttons 3 and 4 are the thumb buttons "back" and "forward".
const MOUSE_BACK = 3;
const MOUSE_FORWARD = 4;

export function Dashboard() {
  const activeTab = useAppStore((s) => s.activeTab);
  const hasAccount = useAccount() !== null;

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

/** The item detail panel serves every tab, so it sits beside the content rather than inside one view. */
function ItemDetailPanelSlot() {
  const isOpen = useItemBrowserStore((s) => s.isDetailPanelOpen);
  if (!isOpen) return null;
  return (
    <Suspense fallback={null}>
      <ItemDetailPanel />
    </Suspense>
  );
}

function NoAccountData() {
  const client = useQueryClient();
  const syncError = useSyncError();
  const [busy, setBusy] = useState(false);
  const retry = async () => {
    setBusy(true);
    try {
      await refreshAccount(client);
    } catch {
      // The query keeps the failure as the sync error, shown below.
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
