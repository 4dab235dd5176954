// Test helpers: the shipped data files read from public/, and small builders.
import { existsSync, readFileSync } from "node:fs";
import { resolve } from "node:path";
import type { AccountData, Character } from "@/bridge";
import { parseBisData } from "./bis";
import { createItemDatabase, parseItemList, type ItemDatabase } from "./itemDatabase";
import { parseRaidThresholds } from "./raidThresholds";
import type { BisData, ItemRecord, RaidThresholds } from "./types";

/** Tests run from the front end's folder (or the repository's). */
function publicJSON(file: string): unknown {
  const here = resolve(process.cwd(), "public", file);
  const path = existsSync(here) ? here : resolve(process.cwd(), "frontend", "public", file);
  return JSON.parse(readFileSync(path, "utf8"));
}

let cached: { db: ItemDatabase; bis: BisData; thresholds: RaidThresholds } | null = null;

/** items.json, bis-data.json and raid-thresholds.json as the page loads them. */
export function shippedData() {
  cached ??= {
    db: createItemDatabase(parseItemList(publicJSON("items.json"))),
    bis: parseBisData(publicJSON("bis-data.json")),
    thresholds: parseRaidThresholds(publicJSON("raid-thresholds.json")),
  };
  return cached;
}

export function record(overrides: Partial<ItemRecord> & Pick<ItemRecord, "id">): ItemRecord {
  return {
    name: `Item ${overrides.id}`,
    icon: "inv_misc_questionmark",
    slot: "HEAD",
    subclass: "Miscellaneous",
    quality: 4,
    itemLevel: 115,
    requiredLevel: 70,
    contentPhase: 1,
    hasEquipEffect: false,
    hasUseEffect: false,
    ...overrides,
  };
}

export function character(overrides: Partial<Character> & Pick<Character, "name" | "class">): Character {
  return {
    realm: "Realm",
    race: "Human",
    level: 70,
    faction: "Alliance",
    money: 0,
    bags: {},
    equipment: {},
    professions: {},
    cooldowns: {},
    lastUpdate: 0,
    ...overrides,
  };
}

export function account(characters: Record<string, Character>): AccountData {
  return { characters, totalGold: 0, lastSync: 0, addonVersion: "1" };
}

/** An item link as the game writes it. */
export function itemLink(id: number, enchant = 0, gems: [number, number, number] = [0, 0, 0]): string {
  return `|cffa335ee|Hitem:${id}:${enchant}:${gems.join(":")}:0:0:0:0:70|h[Item]|h|r`;
}
