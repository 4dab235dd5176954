import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "@fontsource-variable/cinzel";
import "./index.css";
import { chooseBridge } from "@/bridge/choose";
import { setBridge } from "@/bridge";
import { App } from "@/app/App";

// The bridge is chosen before anything else renders (native, developer server, sample data).
const bridge = await chooseBridge();
setBridge(bridge);

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
