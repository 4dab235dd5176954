import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "@fontsource-variable/cinzel";
import "./index.css";
import { chooseBridge } from "@/bridge/choose";
import { setBridge, errorText } from "@/bridge";
import { App } from "@/app/App";
import { LoadingState } from "@/components/Spinner";
import { ErrorState } from "@/components/ErrorState";
import { applyTheme, useThemeStore } from "@/state/themeStore";

applyTheme(useThemeStore.getState().theme);

const root = createRoot(document.getElementById("root")!);
// Asking the developer server can take a moment: show that something happens.
root.render(<LoadingState />);

try {
  // The bridge is chosen before anything else (native, developer server, sample data in development).
  setBridge(await chooseBridge());
  root.render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
} catch (e) {
  console.error("no bridge to the program", e);
  root.render(
    <ErrorState title="Velmora could not start" message={errorText(e)} retryLabel="Reload" onRetry={() => window.location.reload()} />,
  );
}
