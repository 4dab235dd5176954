import { useEffect, useRef, type CSSProperties } from "react";
import { QueryClientProvider } from "@tanstack/react-query";
import { Toaster } from "sonner";
import { bridge, errorText } from "@/bridge";
import { ErrorBoundary } from "@/components/ErrorBoundary";
import { ErrorState } from "@/components/ErrorState";
import { queryClient } from "@/state/queries";
import { useAppStore } from "@/state/appStore";
import { useThemeStore } from "@/state/themeStore";
import { initialise } from "./initialise";
import { onAuthCallback, onDataUpdated } from "./events";
import { useGlobalKeys } from "./useGlobalKeys";
import { Screens } from "./Screens";
import "./app.css";

// sonner's own colours, pointed at the theme's tokens.
const toasterStyle = {
  "--normal-bg": "var(--panel-raised)",
  "--normal-border": "var(--edge)",
  "--normal-text": "var(--ink)",
  "--success-bg": "var(--panel-raised)",
  "--success-border": "var(--edge)",
  "--success-text": "var(--ink)",
  "--error-bg": "var(--panel-raised)",
  "--error-border": "var(--bad)",
  "--error-text": "var(--ink)",
} as CSSProperties;

export function App() {
  const isInitialized = useAppStore((s) => s.isInitialized);
  const theme = useThemeStore((s) => s.theme);
  const started = useRef(false);

  useGlobalKeys();

  useEffect(() => {
    if (started.current) return;
    started.current = true;
    void initialise();
  }, []);

  useEffect(() => bridge().on("auth-callback", () => void onAuthCallback()), []);

  useEffect(() => {
    if (!isInitialized) return;
    return bridge().on("data-updated", () => void onDataUpdated());
  }, [isInitialized]);

  return (
    <QueryClientProvider client={queryClient}>
      <ErrorBoundary
        fallback={(error, reset) => (
          <div className="flex h-full items-center justify-center">
            <ErrorState title="Velmora ran into a problem" message={errorText(error)} onRetry={reset} />
          </div>
        )}
      >
        <Screens />
      </ErrorBoundary>
      <Toaster
        position="bottom-left"
        theme={theme}
        style={toasterStyle}
        toastOptions={{ classNames: { description: "!text-ink-muted", success: "[&_[data-icon]]:!text-good", error: "[&_[data-icon]]:!text-bad" } }}
      />
    </QueryClientProvider>
  );
}
