// The content phases of the gear tools and the item level each allows.
import type { PhaseKey } from "./types";

export interface PhaseDefinition {
  key: PhaseKey;
  label: string;
  itemLevelCap: number;
  number: number;
}

export const PHASES: readonly PhaseDefinition[] = [
  { key: "pre-raid", label: "Pre-Raid", itemLevelCap: 115, number: 1 },
  { key: "p1", label: "Phase 1 (T4)", itemLevelCap: 125, number: 1 },
  { key: "p2", label: "Phase 2 (T5)", itemLevelCap: 141, number: 2 },
  { key: "p3", label: "Phase 3 (T6)", itemLevelCap: 154, number: 3 },
  { key: "p4", label: "Phase 4 (ZA)", itemLevelCap: 159, number: 4 },
  { key: "p5", label: "Phase 5 (Sunwell)", itemLevelCap: 164, number: 5 },
];

export const DEFAULT_PHASE: PhaseKey = "p1";

export function isPhaseKey(value: unknown): value is PhaseKey {
  return PHASES.some((phase) => phase.key === value);
}

export function phaseDefinition(key: string): PhaseDefinition | undefined {
  return PHASES.find((phase) => phase.key === key);
}

/** The number after "p"; "pre-raid" and unknown keys count as 1. */
export function phaseNumber(key: string): number {
  return phaseDefinition(key)?.number ?? 1;
}

/** The highest item level a phase allows; unknown keys allow everything. */
export function itemLevelCap(key: string): number {
  return phaseDefinition(key)?.itemLevelCap ?? Number.POSITIVE_INFINITY;
}

export function phaseLabel(key: string): string {
  return phaseDefinition(key)?.label ?? key;
}
