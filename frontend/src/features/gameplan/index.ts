// The Game Plan's computations, for its view and for other tabs.
export { phaseNumberOf, gradeFor, tiersForPhase, raidReadiness, referenceTier, type Grade, type TierResult, type HardCapResult, type BenchmarkResult } from "./readiness";
export { bestEnchant, bestGem, priceInfo, type PriceInfo } from "./recommendations";
export { ACTION_CATEGORIES, actionItems, type ActionItem, type ActionItemsInput, type ActionPriority } from "./actionItems";
export { gamePlan, type GamePlan, type GamePlanInput } from "./gamePlan";
