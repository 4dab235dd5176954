// The theme's colours as plain values for chart libraries, which draw SVG
// attributes where CSS variables are not reliably resolved.
import { useEffect, useState } from "react";

export interface ChartColors {
  accent: string;
  ink: string;
  inkMuted: string;
  inkFaint: string;
  edge: string;
  panel: string;
  panelRaised: string;
  good: string;
  bad: string;
  warn: string;
}

const FALLBACK: ChartColors = {
  accent: "#d4a64a",
  ink: "#e8e4d9",
  inkMuted: "#a39d8f",
  inkFaint: "#6f6a60",
  edge: "#2a2f3d",
  panel: "#151821",
  panelRaised: "#1d212d",
  good: "#5cc46a",
  bad: "#f06a5f",
  warn: "#e0a030",
};

function readColors(): ChartColors {
  if (typeof document === "undefined") return FALLBACK;
  const style = getComputedStyle(document.documentElement);
  const read = (name: string, fallback: string) => style.getPropertyValue(name).trim() || fallback;
  return {
    accent: read("--accent", FALLBACK.accent),
    ink: read("--ink", FALLBACK.ink),
    inkMuted: read("--ink-muted", FALLBACK.inkMuted),
    inkFaint: read("--ink-faint", FALLBACK.inkFaint),
    edge: read("--edge", FALLBACK.edge),
    panel: read("--panel", FALLBACK.panel),
    panelRaised: read("--panel-raised", FALLBACK.panelRaised),
    good: read("--good", FALLBACK.good),
    bad: read("--bad", FALLBACK.bad),
    warn: read("--warn", FALLBACK.warn),
  };
}

/** The current theme's colours; read again when the theme class of the root element changes. */
export function useChartColors(): ChartColors {
  const [colors, setColors] = useState(readColors);
  useEffect(() => {
    const observer = new MutationObserver(() => setColors(readColors()));
    observer.observe(document.documentElement, { attributes: true, attributeFilter: ["class"] });
    return () => observer.disconnect();
  }, []);
  return colors;
}
