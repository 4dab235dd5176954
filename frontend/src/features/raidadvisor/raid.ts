// The Raid Advisor's display rules and the text the raid chat sends with a question.

export const ZONE_NAMES: Readonly<Record<number, string>> = {
  1000: "Molten Core",
  1001: "Onyxia",
  1002: "Blackwing Lair",
  1003: "Zul'Gurub",
  1004: "Ruins of Ahn'Qiraj",
  1005: "Temple of Ahn'Qiraj",
  1006: "Naxxramas",
  1007: "Karazhan",
  1008: "Gruul / Magtheridon",
  1009: "TBC Heroic Dungeons",
  1010: "SSC / TK",
  1011: "BT / Hyjal",
  1012: "Zul'Aman",
  1013: "Sunwell Plateau",
  1014: "Wrath Heroic Dungeons",
  1015: "Naxx / Sarth / Maly",
  1016: "Vault of Archavon",
  1017: "Ulduar",
  1018: "Trial of the Crusader",
  1019: "Onyxia",
  1020: "Icecrown Citadel",
  1021: "Ruby Sanctum",
  1022: "Cata Heroic Dungeons",
  1023: "Blackwing Descent",
  1024: "Bastion of Twilight",
  1025: "Throne of the Four Winds",
  1026: "Firelands",
  1027: "Dragon Soul",
  1028: "Baradin Hold",
  1036: "Naxxramas",
  1037: "Obsidian Sanctum",
  1038: "Eye of Eternity",
  1039: "Ulduar",
  1040: "Trial of the Crusader",
  1041: "Icecrown Citadel",
  1049: "Molten Core",
};

export const CLASS_NAMES: Readonly<Record<number, string>> = {
  1: "Death Knight",
  2: "Druid",
  3: "Hunter",
  4: "Mage",
  5: "Monk",
  6: "Paladin",
  7: "Priest",
  8: "Rogue",
  9: "Shaman",
  10: "Warlock",
  11: "Warrior",
  12: "Demon Hunter",
  13: "Evoker",
};

/** Expansion buttons of the raid filter, newest first; TBC is chosen at first. */
export const EXPANSIONS = [
  { id: 1004, label: "MoP" },
  { id: 1003, label: "Cata" },
  { id: 1002, label: "Wrath" },
  { id: 1001, label: "TBC" },
  { id: 1000, label: "Era" },
] as const;
export const DEFAULT_EXPANSION = 1001;

export const REGIONS = ["US", "EU", "KR", "TW"] as const;

export type Metric = "dps" | "hps";

/** The zone's name: the zone list first, then the built-in table, then "Zone " + id. */
export function zoneName(id: number, zones?: ReadonlyMap<number, string>): string {
  return zones?.get(id) || ZONE_NAMES[id] || `Zone ${id}`;
}

/** Realms go to the service lower-cased with blanks replaced by hyphens. */
export function realmSlug(realm: string): string {
  return realm.trim().toLowerCase().replace(/\s+/g, "-");
}

export interface ParseColor {
  name: "gold" | "pink" | "orange" | "purple" | "blue" | "green" | "grey";
  color: string;
}

// The colours players know from Warcraft Logs.
const PARSE_COLORS: readonly [number, ParseColor][] = [
  [100, { name: "gold", color: "#e5cc80" }],
  [99, { name: "pink", color: "#e268a8" }],
  [95, { name: "orange", color: "#ff8000" }],
  [75, { name: "purple", color: "#a335ee" }],
  [50, { name: "blue", color: "#0070ff" }],
  [25, { name: "green", color: "#1eff00" }],
];
const GREY: ParseColor = { name: "grey", color: "#9d9d9d" };

/** 100 gold, 99+ pink, 95+ orange, 75+ purple, 50+ blue, 25+ green, else grey. */
export function parseColor(percentile: number | null | undefined): ParseColor {
  if (percentile === null || percentile === undefined || Number.isNaN(percentile)) return GREY;
  for (const [floor, color] of PARSE_COLORS) if (percentile >= floor) return color;
  return GREY;
}

/** The width of a percentile bar: the percentile, but never under 5 %. */
export function barWidth(percentile: number | null | undefined): number {
  return Math.min(100, Math.max(5, percentile ?? 0));
}

/** "1.23M", "45.6K" or a whole number. */
export function formatAmount(value: number | null | undefined): string {
  if (value === null || value === undefined || Number.isNaN(value)) return "—";
  const abs = Math.abs(value);
  if (abs >= 1_000_000) return `${(value / 1_000_000).toFixed(2)}M`;
  if (abs >= 1_000) return `${(value / 1_000).toFixed(1)}K`;
  return String(Math.round(value));
}

/** Milliseconds as minutes:seconds ("2:05"). */
export function formatDuration(ms: number | null | undefined): string {
  if (ms === null || ms === undefined || !(ms >= 0)) return "—";
  const total = Math.round(ms / 1000);
  return `${Math.floor(total / 60)}:${String(total % 60).padStart(2, "0")}`;
}

const killDate = new Intl.DateTimeFormat("en-US", { month: "short", day: "numeric", year: "2-digit" });

/** A kill's date (milliseconds) as short month, day and two-digit year ("Mar 9, 24"). */
export function formatKillDate(ms: number | null | undefined): string {
  if (!ms) return "—";
  return killDate.format(new Date(ms));
}

/** A whole percentile, rounded down as Warcraft Logs shows it. */
export function formatPercentile(value: number | null | undefined): string {
  if (value === null || value === undefined || Number.isNaN(value)) return "—";
  return String(Math.floor(value));
}

export type ZoneSort = "kills" | "percentile" | "name";
export const ZONE_SORT_LABELS: Readonly<Record<ZoneSort, string>> = {
  kills: "Most Active",
  percentile: "Best Parse",
  name: "Zone Name",
};

/** The sort button cycles Most Active → Best Parse → Zone Name → Most Active. */
export function nextZoneSort(sort: ZoneSort): ZoneSort {
  return sort === "kills" ? "percentile" : sort === "percentile" ? "name" : "kills";
}

export interface RaidChatParse {
  encounter: string;
  zone: string;
  percentile: number | null;
  kills: number;
  bestAmount?: number | null;
  /** Newest first; only the first five are sent. */
  recentKills?: { amount: number; percentile: number | null }[];
}

export interface RaidChatSubject {
  characterName: string;
  className?: string | null;
  metric: Metric;
  parse?: RaidChatParse | null;
}

const RECENT_KILLS = 5;

/** The context the raid chat sends before a question. */
export function raidChatContext(subject: RaidChatSubject | null, mainCharacterName?: string | null): string {
  if (!subject?.parse) return `Character: ${subject?.characterName || mainCharacterName || "Unknown"} - No specific parse selected`;
  const { parse } = subject;
  const metric = subject.metric.toUpperCase();
  const lines = [`Character: ${subject.characterName}${subject.className ? ` (${subject.className})` : ""}`];
  lines.push(`Boss: ${parse.encounter}`);
  lines.push(`Raid: ${parse.zone}`);
  lines.push(`Parse: ${(parse.percentile ?? 0).toFixed(1)}% (${parse.kills} kills)`);
  if (parse.bestAmount !== null && parse.bestAmount !== undefined) lines.push(`Best ${metric}: ${formatAmount(parse.bestAmount)}`);
  if (parse.recentKills && parse.recentKills.length > 0) {
    lines.push("", "Recent kills:");
    for (const kill of parse.recentKills.slice(0, RECENT_KILLS)) {
      lines.push(`- ${formatAmount(kill.amount)} ${metric} (${formatPercentile(kill.percentile)}%)`);
    }
  }
  return lines.join("\n");
}

/** The message the raid chat sends: the context, a blank line and the question. */
export function raidChatMessage(context: string, question: string): string {
  return `[Context: ${context}]\n\nUser question: ${question}`;
}

/** The Warcraft Logs page of a report, at a fight when one is given. */
export function reportURL(code: string, fightId?: number | null): string {
  const base = `https://classic.warcraftlogs.com/reports/${encodeURIComponent(code)}`;
  return fightId ? `${base}#fight=${fightId}` : base;
}
