import { describe, expect, it } from "vitest";
import {
  barWidth,
  formatAmount,
  formatDuration,
  formatKillDate,
  nextZoneSort,
  parseColor,
  raidChatContext,
  raidChatMessage,
  realmSlug,
  reportURL,
  zoneName,
} from "./raid";
import { encounterDetail, encounterParses, fightEntries, fightInfo, groupByZone, isPlayer, topAbilities, zoneIndex } from "./wcl";
import { encounterRankings, fightSummary, parses, zones } from "./testing";

describe("percentile colours", () => {
  it.each([
    [100, "gold"],
    [99.9, "pink"],
    [99, "pink"],
    [98.9, "orange"],
    [95, "orange"],
    [94.9, "purple"],
    [75, "purple"],
    [74.9, "blue"],
    [50, "blue"],
    [49.9, "green"],
    [25, "green"],
    [24.9, "grey"],
    [0, "grey"],
    [null, "grey"],
  ])("%s is %s", (p, name) => expect(parseColor(p).name).toBe(name));

  it("the best percentile of 100 shows in gold", () => expect(parseColor(100).color).toBe("#e5cc80"));
  it.each([
    [0, 5],
    [3, 5],
    [42, 42],
    [100, 100],
  ])("a bar for %i is %i %% wide", (p, width) => expect(barWidth(p)).toBe(width));
});

describe("amounts, durations and dates", () => {
  it.each([
    [1_234_567, "1.23M"],
    [1_000_000, "1.00M"],
    [999_999, "1000.0K"],
    [45_678, "45.7K"],
    [1_000, "1.0K"],
    [999.6, "1000"],
    [523.4, "523"],
    [0, "0"],
  ])("amount %f is %s", (value, text) => expect(formatAmount(value)).toBe(text));

  it.each([
    [95_000, "1:35"],
    [5_000, "0:05"],
    [600_000, "10:00"],
    [null, "—"],
  ])("duration %s is %s", (ms, text) => expect(formatDuration(ms)).toBe(text));

  it("kill dates show short month, day and two-digit year", () => {
    expect(formatKillDate(new Date(2024, 2, 9, 20).getTime())).toBe("Mar 9, 24");
  });

  it.each([
    ["Pyrewood Village", "pyrewood-village"],
    ["  Living   Flame ", "living-flame"],
    ["Faerlina", "faerlina"],
  ])("realm %j is %s", (realm, slug) => expect(realmSlug(realm)).toBe(slug));

  it("zone names: the zone list, the built-in table, then the id", () => {
    expect(zoneName(1007, new Map([[1007, "Karazhan (live)"]]))).toBe("Karazhan (live)");
    expect(zoneName(1010)).toBe("SSC / TK");
    expect(zoneName(2020)).toBe("Zone 2020");
  });

  it("the sort button cycles", () => {
    expect(nextZoneSort("kills")).toBe("percentile");
    expect(nextZoneSort("percentile")).toBe("name");
    expect(nextZoneSort("name")).toBe("kills");
  });

  it("report links point at the fight", () => {
    expect(reportURL("abc", 7)).toBe("https://classic.warcraftlogs.com/reports/abc#fight=7");
  });
});

describe("raid chat context", () => {
  it("without a chosen parse", () => {
    expect(raidChatContext(null, "Arthas")).toBe("Character: Arthas - No specific parse selected");
    expect(raidChatContext(null, null)).toBe("Character: Unknown - No specific parse selected");
  });

  it("with a parse and its recent kills", () => {
    const text = raidChatContext({
      characterName: "Arthas",
      className: "Warrior",
      metric: "dps",
      parse: {
        encounter: "Attumen the Huntsman",
        zone: "Karazhan",
        percentile: 99.44,
        kills: 6,
        bestAmount: 1523.4,
        recentKills: [1, 2, 3, 4, 5, 6].map((n) => ({ amount: 1000 + n, percentile: 90 + n })),
      },
    });
    expect(text).toBe(
      [
        "Character: Arthas (Warrior)",
        "Boss: Attumen the Huntsman",
        "Raid: Karazhan",
        "Parse: 99.4% (6 kills)",
        "Best DPS: 1.5K",
        "",
        "Recent kills:",
        "- 1.0K DPS (91%)",
        "- 1.0K DPS (92%)",
        "- 1.0K DPS (93%)",
        "- 1.0K DPS (94%)",
        "- 1.0K DPS (95%)",
      ].join("\n"),
    );
  });

  it("without class, best amount or kills", () => {
    expect(
      raidChatContext({ characterName: "Ann", metric: "hps", parse: { encounter: "Moroes", zone: "Karazhan", percentile: 50, kills: 1 } }),
    ).toBe("Character: Ann\nBoss: Moroes\nRaid: Karazhan\nParse: 50.0% (1 kills)");
  });

  it("the message wraps the context", () => {
    expect(raidChatMessage("Character: Ann", "How?")).toBe("[Context: Character: Ann]\n\nUser question: How?");
  });
});

describe("reading the raid-log answers", () => {
  const index = zoneIndex(zones);

  it("parses are placed in the zone that holds their encounter", () => {
    const found = encounterParses(parses, index);
    expect(found.map((p) => [p.name, p.zoneId])).toEqual([
      ["Attumen the Huntsman", 1007],
      ["Moroes", 1007],
      ["High King Maulgar", 1008],
    ]);
  });

  it.each([
    ["kills", ["Karazhan", "Gruul's Lair / Magtheridon"]],
    ["percentile", ["Gruul's Lair / Magtheridon", "Karazhan"]],
    ["name", ["Gruul's Lair / Magtheridon", "Karazhan"]],
  ] as const)("zones sorted by %s", (sort, order) => {
    expect(groupByZone(encounterParses(parses, index), index, sort).map((z) => z.name)).toEqual(order);
  });

  it("zone totals and the raid filter", () => {
    const [kara] = groupByZone(encounterParses(parses, index), index, "kills", 1007);
    expect(kara).toMatchObject({ totalKills: 10, bestPercentile: 99.4 });
    expect(groupByZone(encounterParses(parses, index), index, "kills", 1007)).toHaveLength(1);
  });

  it("odd answers give nothing, not an exception", () => {
    expect(encounterParses({ id: 0, name: "x", classID: 0 })).toEqual([]);
    expect(encounterParses({ id: 0, name: "x", classID: 0, zoneRankings: { rankings: "no" } })).toEqual([]);
    expect(encounterDetail({ id: 0, name: "", classID: 0, encounterRankings: { ranks: [null, 3] } }).kills).toEqual([]);
    expect(fightEntries({ code: "", title: "", startTime: 0, endTime: 0, damageDone: { data: 5 } }, "damageDone")).toEqual([]);
    expect(fightInfo({ code: "", title: "", startTime: 0, endTime: 0 }, 1)).toBeNull();
  });

  it("a map of zone blocks is read as well", () => {
    const byZone = { id: 1, name: "A", classID: 1, zoneRankings: { "1007": { zone: 1007, rankings: [{ encounter: { id: 99, name: "X" }, rankPercent: 50, totalKills: 1 }] } } };
    expect(encounterParses(byZone).map((p) => p.zoneId)).toEqual([1007]);
  });

  it("the encounter's kills and cards", () => {
    const detail = encounterDetail(encounterRankings);
    expect(detail).toMatchObject({ bestAmount: 1523.4, medianAmount: 1200, totalKills: 3, fastestKill: 95_000, bestPercentile: 99.4 });
    expect(detail.kills[0]).toMatchObject({ guild: 'Knights, of "Dawn"', reportCode: "abcDEF12", fightId: 7, historicalTotal: 5120 });
    expect(detail.kills[2]).toMatchObject({ reportCode: "", fightId: null });
  });

  it("the fight, its table and the player's abilities", () => {
    expect(fightInfo(fightSummary, 7)).toEqual({ id: 7, name: "Attumen the Huntsman", duration: 95_000, kill: true, bossPercentage: null });
    expect(fightInfo(fightSummary, 3)).toMatchObject({ kill: false, bossPercentage: 35.5 });
    const rows = fightEntries(fightSummary, "damageDone");
    expect(rows.map((r) => r.name)).toEqual(["Arthas", "Bob"]);
    expect(rows.map((r) => isPlayer(r, fightSummary, "Arthas"))).toEqual([true, false]);
    expect(topAbilities(rows[0])).toEqual([
      { name: "Bloodthirst", total: 100_000, percent: (100 / 150) * 100 },
      { name: "Whirlwind", total: 50_000, percent: (50 / 150) * 100 },
    ]);
    expect(fightEntries(fightSummary, "deaths")[0]).toMatchObject({ name: "Bob", deathTime: 80_000, killingBlow: "Shadow Cleave" });
    expect(fightEntries(fightSummary, "healingDone")).toEqual([]);
  });
});
