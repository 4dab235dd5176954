// Raid readiness: a score and grade per raid tier from hard caps and benchmarks.
import { sheetValue, type RaidThresholds, type RaidTier, type RoleKey, type StatSheet } from "@/features/gear";

export type Grade = "S" | "A" | "B" | "C" | "D" | "F";

export interface HardCapResult {
  label: string;
  stat: string;
  required: number;
  current: number;
  passed: boolean;
  description: string;
}

export interface BenchmarkResult {
  label: string;
  stat: string;
  target: number;
  current: number;
  /** current ÷ target, 0 to 1. */
  ratio: number;
}

export interface TierResult {
  raidId: string;
  raidName: string;
  score: number;
  grade: Grade;
  hardCaps: HardCapResult[];
  benchmarks: BenchmarkResult[];
}

const CAP_WEIGHT = 40;
const BENCHMARK_WEIGHT = 60;
const SCORE_WITH_FAILED_CAP = 70;

/** The phase number of a key: its first run of digits, 1 when it has none ("pre-raid"). */
export function phaseNumberOf(phase: string | null | undefined): number {
  const digits = phase ? /\d+/.exec(phase) : null;
  return digits ? Number(digits[0]) : 1;
}

export function gradeFor(score: number): Grade {
  if (score >= 95) return "S";
  if (score >= 80) return "A";
  if (score >= 65) return "B";
  if (score >= 50) return "C";
  if (score >= 30) return "D";
  return "F";
}

/** The tiers open in a phase (all tiers without one). */
export function tiersForPhase(thresholds: RaidThresholds, phase?: string | null): RaidTier[] {
  if (!phase) return thresholds.tiers;
  const number = phaseNumberOf(phase);
  return thresholds.tiers.filter((tier) => tier.phase <= number);
}

const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));

function gradeTier(tier: RaidTier, sheet: StatSheet, role: RoleKey | null | undefined): TierResult {
  const thresholds = role ? tier.roles[role] : undefined;
  if (!thresholds) return { raidId: tier.id, raidName: tier.name, score: 0, grade: "F", hardCaps: [], benchmarks: [] };
  const hardCaps = (thresholds.hardCaps ?? []).map((cap) => {
    const current = sheetValue(sheet, cap.stat);
    return { label: cap.label, stat: cap.stat, required: cap.value, current, passed: current >= cap.value, description: cap.description };
  });
  const benchmarks = (thresholds.benchmarks ?? []).map((benchmark) => {
    const current = sheetValue(sheet, benchmark.stat);
    const ratio = benchmark.value > 0 ? clamp(current / benchmark.value, 0, 1) : 1;
    return { label: benchmark.label, stat: benchmark.stat, target: benchmark.value, current, ratio };
  });
  const average = benchmarks.length ? benchmarks.reduce((sum, b) => sum + b.ratio, 0) / benchmarks.length : 0;
  let score: number;
  if (hardCaps.length === 0) {
    score = Math.round(average * 100);
  } else {
    const passed = hardCaps.filter((cap) => cap.passed).length;
    score = Math.round((passed / hardCaps.length) * CAP_WEIGHT + average * BENCHMARK_WEIGHT);
    if (passed < hardCaps.length && score > SCORE_WITH_FAILED_CAP) score = SCORE_WITH_FAILED_CAP;
  }
  score = clamp(score, 0, 100);
  return { raidId: tier.id, raidName: tier.name, score, grade: gradeFor(score), hardCaps, benchmarks };
}

export function raidReadiness(
  thresholds: RaidThresholds,
  sheet: StatSheet,
  role: RoleKey | null | undefined,
  phase?: string | null,
): TierResult[] {
  return tiersForPhase(thresholds, phase).map((tier) => gradeTier(tier, sheet, role));
}

/**
 * The tier whose caps and benchmarks the tips use: the last one open in the
 * phase that has the role, else the first tier.
 */
export function referenceTier(thresholds: RaidThresholds, role: RoleKey | null | undefined, phase: string): RaidTier | undefined {
  const number = phaseNumberOf(phase);
  const open = thresholds.tiers.filter((tier) => tier.phase <= number && !!role && !!tier.roles[role]);
  return open[open.length - 1] ?? thresholds.tiers[0];
}
