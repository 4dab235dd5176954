import type { CSSProperties } from "react";
import { specLabel, titleCaseClass } from "@/features/gear";
import { classColor } from "@/lib/classColors";

/** The class part of a specialisation id ("paladin-holy" → "Paladin"). */
export function specClassName(specId: string): string {
  return titleCaseClass(specId.split("-")[0] ?? "");
}

/** A specialisation's label in its class colour, with the class named on hover ("Holy" of a paladin). */
export function SpecTag({ specId, className = "" }: { specId: string; className?: string }) {
  const playerClass = specClassName(specId);
  const color = classColor(playerClass);
  return (
    <span
      title={`${specLabel(specId)} ${playerClass}`}
      className={`class-tinted ${className}`}
      style={color ? ({ "--class-color": color } as CSSProperties) : undefined}
    >
      {specLabel(specId)}
    </span>
  );
}
