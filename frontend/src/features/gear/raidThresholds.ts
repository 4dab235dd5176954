// raid-thresholds.json: stat targets per raid tier and role.
import type { RaidThresholds, RaidTier } from "./types";

export const NO_THRESHOLDS: RaidThresholds = { tiers: [] };

function isTier(value: unknown): value is RaidTier {
  if (value === null || typeof value !== "object") return false;
  const tier = value as Partial<RaidTier>;
  return typeof tier.id === "string" && typeof tier.name === "string" && typeof tier.phase === "number" && typeof tier.roles === "object" && tier.roles !== null;
}

export function parseRaidThresholds(json: unknown): RaidThresholds {
  const tiers = (json as Partial<RaidThresholds> | null)?.tiers;
  if (!Array.isArray(tiers)) throw new Error("raid-thresholds.json has no tier list");
  return { tiers: tiers.filter(isTier) };
}
