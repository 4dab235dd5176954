// Warcraft Logs answers shaped as the service sends them, for the Raid Advisor's tests.
import type { WCLCharacterParses, WCLEncounterRankings, WCLFightSummary, WCLZone } from "@/bridge";

export const zones: WCLZone[] = [
  {
    id: 1007,
    name: "Karazhan",
    expansion: { id: 1001, name: "The Burning Crusade" },
    encounters: [
      { id: 652, name: "Attumen the Huntsman" },
      { id: 654, name: "Moroes" },
    ],
  },
  { id: 1008, name: "Gruul's Lair / Magtheridon", expansion: { id: 1001, name: "The Burning Crusade" }, encounters: [{ id: 649, name: "High King Maulgar" }] },
];

export const parses: WCLCharacterParses = {
  id: 1,
  name: "Arthas",
  classID: 11,
  zoneRankings: {
    bestPerformanceAverage: 80,
    metric: "dps",
    zone: 1007,
    rankings: [
      { encounter: { id: 652, name: "Attumen the Huntsman" }, rankPercent: 99.4, medianPercent: 88.2, totalKills: 6, fastestKill: 95_000, bestAmount: 1523.4, spec: "Fury" },
      { encounter: { id: 654, name: "Moroes" }, rankPercent: 42.1, medianPercent: 30, totalKills: 4, fastestKill: 125_000, bestAmount: 1200, spec: "Fury" },
      { encounter: { id: 649, name: "High King Maulgar" }, rankPercent: 100, totalKills: 2, fastestKill: 200_000, bestAmount: 1800, spec: "Fury" },
      { encounter: { id: 661, name: "Prince Malchezaar" }, rankPercent: null, totalKills: 0 },
    ],
  },
};

export const encounterRankings: WCLEncounterRankings = {
  id: 1,
  name: "Arthas",
  classID: 11,
  encounterRankings: {
    bestAmount: 1523.4,
    totalKills: 3,
    fastestKill: 95_000,
    ranks: [
      {
        rankPercent: 99.4,
        historicalPercent: 97.1,
        historicalTotal: 5120,
        amount: 1523.4,
        duration: 95_000,
        startTime: 1_709_900_000_000,
        guild: { name: "Knights, of \"Dawn\"" },
        report: { code: "abcDEF12", fightID: 7, startTime: 1_709_899_000_000 },
        spec: "Fury",
      },
      { rankPercent: 80, historicalPercent: 75, historicalTotal: 5000, amount: 1200, duration: 110_000, startTime: 1_709_300_000_000, report: { code: "xyz", fightID: 3 } },
      { rankPercent: 60, amount: 900, duration: 130_000, startTime: 1_708_700_000_000 },
    ],
  },
};

export const fightSummary: WCLFightSummary = {
  code: "abcDEF12",
  title: "Karazhan",
  startTime: 1_709_899_000_000,
  endTime: 1_709_903_000_000,
  fights: [
    { id: 3, name: "Moroes", startTime: 0, endTime: 100_000, kill: false, bossPercentage: 35.5 },
    { id: 7, name: "Attumen the Huntsman", startTime: 200_000, endTime: 295_000, kill: true },
  ],
  damageDone: {
    data: {
      totalTime: 95_000,
      entries: [
        { id: 5, name: "Bob", type: "Rogue", total: 100_000, abilities: [{ name: "Sinister Strike", total: 60_000 }, { name: "Melee", total: 40_000 }] },
        { id: 9, name: "Arthas", type: "Warrior", total: 150_000, abilities: [{ name: "Whirlwind", total: 50_000 }, { name: "Bloodthirst", total: 100_000 }] },
      ],
    },
  },
  deaths: { data: { entries: [{ id: 5, name: "Bob", type: "Rogue", deathTime: 80_000, killingBlow: { name: "Shadow Cleave" } }] } },
  playerID: 9,
  playerName: "Arthas",
};
