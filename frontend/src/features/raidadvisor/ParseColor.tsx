import type { CSSProperties, ReactNode } from "react";
import { parseColor } from "./raid";

/** Text in a percentile's colour; on parchment the colour is mixed with the ink to stay readable. */
export function ParseText({ percentile, children, className = "" }: { percentile: number | null | undefined; children: ReactNode; className?: string }) {
  return (
    <span
      className={`text-[color-mix(in_oklab,var(--parse-color)_65%,var(--ink))] dark:text-[var(--parse-color)] ${className}`}
      style={{ "--parse-color": parseColor(percentile).color } as CSSProperties}
    >
      {children}
    </span>
  );
}
