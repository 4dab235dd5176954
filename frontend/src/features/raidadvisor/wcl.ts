// Reads the Warcraft Logs answers the program passes through unchanged. The
// service's JSON is not ours, so every field is read defensively: a missing or
// odd value becomes "unknown", never an exception.
import type { FreeForm, WCLCharacterParses, WCLEncounterRankings, WCLFightSummary, WCLZone } from "@/bridge";
import { zoneName, type ZoneSort } from "./raid";

type Json = unknown;

function obj(value: Json): FreeForm | undefined {
  return value && typeof value === "object" && !Array.isArray(value) ? (value as FreeForm) : undefined;
}
function arr(value: Json): Json[] {
  return Array.isArray(value) ? value : [];
}
function num(value: Json): number | null {
  return typeof value === "number" && Number.isFinite(value) ? value : null;
}
function str(value: Json): string {
  return typeof value === "string" ? value : "";
}
function median(values: readonly number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 === 1 ? sorted[mid]! : (sorted[mid - 1]! + sorted[mid]!) / 2;
}

export interface EncounterParse {
  encounterId: number;
  name: string;
  zoneId: number;
  percentile: number | null;
  medianPercentile: number | null;
  kills: number;
  fastestKill: number | null;
  bestAmount: number | null;
  spec: string;
}

export interface ZoneParses {
  zoneId: number;
  name: string;
  encounters: EncounterParse[];
  totalKills: number;
  bestPercentile: number | null;
}

/** Zone names by id, and for each encounter the zone that holds it. */
export interface ZoneIndex {
  names: Map<number, string>;
  zoneOfEncounter: Map<number, number>;
}

export function zoneIndex(zones: readonly WCLZone[] | undefined | null): ZoneIndex {
  const names = new Map<number, string>();
  const zoneOfEncounter = new Map<number, number>();
  for (const zone of zones ?? []) {
    if (typeof zone?.id !== "number") continue;
    if (zone.name) names.set(zone.id, zone.name);
    for (const e of zone.encounters ?? []) if (typeof e?.id === "number" && !zoneOfEncounter.has(e.id)) zoneOfEncounter.set(e.id, zone.id);
  }
  return { names, zoneOfEncounter };
}

function zoneIdOf(value: Json): number | null {
  return num(value) ?? num(obj(value)?.id);
}

/** The ranking blocks of a parses answer: one zone's block, a map of blocks, or a list of them. */
function rankingBlocks(zoneRankings: FreeForm | undefined): FreeForm[] {
  if (!zoneRankings) return [];
  if (Array.isArray(zoneRankings.rankings)) return [zoneRankings];
  const nested = Array.isArray(zoneRankings.zones) ? zoneRankings.zones : Object.values(zoneRankings);
  return nested.map(obj).filter((b): b is FreeForm => !!b && Array.isArray(b.rankings));
}

/** Every encounter with a kill or a percentile, each placed in its zone. */
export function encounterParses(parses: WCLCharacterParses | null | undefined, index?: ZoneIndex): EncounterParse[] {
  const found: EncounterParse[] = [];
  for (const block of rankingBlocks(obj(parses?.zoneRankings))) {
    const blockZone = zoneIdOf(block.zone);
    for (const entry of arr(block.rankings).map(obj)) {
      if (!entry) continue;
      const encounter = obj(entry.encounter);
      const encounterId = num(encounter?.id) ?? num(entry.encounterID) ?? 0;
      const kills = num(entry.totalKills) ?? 0;
      const percentile = num(entry.rankPercent);
      if (kills <= 0 && percentile === null) continue;
      const zoneId = zoneIdOf(entry.zone) ?? index?.zoneOfEncounter.get(encounterId) ?? blockZone ?? 0;
      found.push({
        encounterId,
        name: str(encounter?.name) || str(entry.name) || `Encounter ${encounterId}`,
        zoneId,
        percentile,
        medianPercentile: num(entry.medianPercent),
        kills,
        fastestKill: num(entry.fastestKill),
        bestAmount: num(entry.bestAmount),
        spec: str(entry.spec) || str(entry.bestSpec),
      });
    }
  }
  return found;
}

/** Parses grouped by zone, filtered to one raid when chosen, in the chosen order. */
export function groupByZone(
  parses: readonly EncounterParse[],
  index: ZoneIndex | undefined,
  sort: ZoneSort,
  onlyZone: number | null = null,
): ZoneParses[] {
  const groups = new Map<number, ZoneParses>();
  for (const parse of parses) {
    if (onlyZone !== null && parse.zoneId !== onlyZone) continue;
    let group = groups.get(parse.zoneId);
    if (!group) {
      group = { zoneId: parse.zoneId, name: zoneName(parse.zoneId, index?.names), encounters: [], totalKills: 0, bestPercentile: null };
      groups.set(parse.zoneId, group);
    }
    group.encounters.push(parse);
    group.totalKills += parse.kills;
    if (parse.percentile !== null && (group.bestPercentile === null || parse.percentile > group.bestPercentile)) {
      group.bestPercentile = parse.percentile;
    }
  }
  const list = [...groups.values()];
  const byName = (a: ZoneParses, b: ZoneParses) => a.name.localeCompare(b.name);
  if (sort === "kills") list.sort((a, b) => b.totalKills - a.totalKills || byName(a, b));
  else if (sort === "percentile") list.sort((a, b) => (b.bestPercentile ?? -1) - (a.bestPercentile ?? -1) || byName(a, b));
  else list.sort(byName);
  return list;
}

export interface Kill {
  date: number | null;
  guild: string;
  amount: number | null;
  percentile: number | null;
  historicalPercentile: number | null;
  historicalTotal: number | null;
  duration: number | null;
  reportCode: string;
  fightId: number | null;
  spec: string;
}

export interface EncounterDetail {
  kills: Kill[];
  bestAmount: number | null;
  medianAmount: number | null;
  totalKills: number;
  fastestKill: number | null;
  bestPercentile: number | null;
}

/** The kills of one encounter and the figures of its cards. */
export function encounterDetail(answer: WCLEncounterRankings | null | undefined): EncounterDetail {
  const rankings = obj(answer?.encounterRankings);
  const kills: Kill[] = arr(rankings?.ranks)
    .map(obj)
    .filter((r): r is FreeForm => !!r)
    .map((r) => {
      const report = obj(r.report);
      return {
        date: num(r.startTime) ?? num(report?.startTime),
        guild: str(obj(r.guild)?.name),
        amount: num(r.amount),
        percentile: num(r.rankPercent),
        historicalPercentile: num(r.historicalPercent),
        historicalTotal: num(r.historicalTotal) ?? num(r.rankTotal),
        duration: num(r.duration),
        reportCode: str(report?.code),
        fightId: num(report?.fightID) ?? num(r.fightID),
        spec: str(r.spec),
      };
    });
  const amounts = kills.map((k) => k.amount).filter((a): a is number => a !== null);
  const durations = kills.map((k) => k.duration).filter((d): d is number => d !== null && d > 0);
  const percentiles = kills.map((k) => k.percentile).filter((p): p is number => p !== null);
  return {
    kills,
    bestAmount: num(rankings?.bestAmount) ?? (amounts.length ? Math.max(...amounts) : null),
    medianAmount: amounts.length ? median(amounts) : null,
    totalKills: num(rankings?.totalKills) ?? kills.length,
    fastestKill: num(rankings?.fastestKill) ?? (durations.length ? Math.min(...durations) : null),
    bestPercentile: percentiles.length ? Math.max(...percentiles) : null,
  };
}

export type FightTab = "damageDone" | "healingDone" | "damageTaken" | "casts" | "deaths";
export const FIGHT_TABS: readonly { key: FightTab; label: string }[] = [
  { key: "damageDone", label: "Damage Done" },
  { key: "healingDone", label: "Healing Done" },
  { key: "damageTaken", label: "Damage Taken" },
  { key: "casts", label: "Casts" },
  { key: "deaths", label: "Deaths" },
];

export interface Ability {
  name: string;
  total: number;
}

export interface FightEntry {
  id: number | null;
  name: string;
  type: string;
  total: number;
  abilities: Ability[];
  /** Deaths only: when the player died (milliseconds into the fight) and what killed them. */
  deathTime?: number | null;
  killingBlow?: string;
}

export interface FightInfo {
  id: number | null;
  name: string;
  duration: number | null;
  kill: boolean;
  bossPercentage: number | null;
}

/** The fight the summary was asked for, or its first fight. */
export function fightInfo(summary: WCLFightSummary | null | undefined, fightId: number | null): FightInfo | null {
  const fights = (summary?.fights ?? []).map(obj).filter((f): f is FreeForm => !!f);
  const fight = fights.find((f) => num(f.id) === fightId) ?? fights[0];
  if (!fight) return null;
  const start = num(fight.startTime);
  const end = num(fight.endTime);
  return {
    id: num(fight.id),
    name: str(fight.name) || summary?.title || "Fight",
    duration: start !== null && end !== null ? end - start : null,
    kill: fight.kill === true,
    bossPercentage: num(fight.bossPercentage) ?? num(fight.fightPercentage),
  };
}

/** The rows of one tab's table, largest first; the service wraps tables in "data". */
export function fightEntries(summary: WCLFightSummary | null | undefined, tab: FightTab): FightEntry[] {
  const table = obj(summary?.[tab]);
  const data = obj(table?.data) ?? table;
  const raw = Array.isArray(data?.entries) ? data.entries : Array.isArray(table?.data) ? (table.data as Json[]) : [];
  const entries = raw
    .map(obj)
    .filter((e): e is FreeForm => !!e)
    .map((e): FightEntry => {
      const entry: FightEntry = {
        id: num(e.id),
        name: str(e.name) || "Unknown",
        type: str(e.type),
        total: num(e.total) ?? 0,
        abilities: arr(e.abilities)
          .map(obj)
          .filter((a): a is FreeForm => !!a)
          .map((a) => ({ name: str(a.name) || "Unknown", total: num(a.total) ?? 0 })),
      };
      if (tab === "deaths") {
        entry.deathTime = num(e.deathTime);
        entry.killingBlow = str(obj(e.killingBlow)?.name) || str(obj(e.ability)?.name);
      }
      return entry;
    });
  if (tab === "deaths") return entries.sort((a, b) => (a.deathTime ?? 0) - (b.deathTime ?? 0));
  return entries.sort((a, b) => b.total - a.total);
}

/** The row of the character the analysis was asked for. */
export function isPlayer(entry: FightEntry, summary: WCLFightSummary | null | undefined, name: string): boolean {
  if (summary?.playerID && entry.id === summary.playerID) return true;
  const wanted = (summary?.playerName || name).toLowerCase();
  return !!wanted && entry.name.toLowerCase() === wanted;
}

/** The ten largest abilities with their share of the player's total. */
export function topAbilities(entry: FightEntry | undefined, limit = 10): (Ability & { percent: number })[] {
  if (!entry) return [];
  const total = entry.abilities.reduce((sum, a) => sum + a.total, 0);
  return [...entry.abilities]
    .sort((a, b) => b.total - a.total)
    .slice(0, limit)
    .map((a) => ({ ...a, percent: total > 0 ? (a.total / total) * 100 : 0 }));
}
