// The built-in sample account: one level-70 Blood Elf Holy Paladin on an
// anniversary realm, with real game items, an auction scan with five days of
// history and a week of gold. Times and dates are relative to `now`, so the
// sample never looks stale.
import type * as R from "./records";

export const SAMPLE_WOW_PATH = "C:\\Program Files (x86)\\World of Warcraft\\_anniversary_";
export const SAMPLE_ACCOUNT = "SAMPLE";
export const SAMPLE_DEVICE_ID = "sample-device";
export const SAMPLE_ADDON_VERSION = "1.4.2";

const REALM = "Dreamscythe";
const FACTION = "Horde";
export const SAMPLE_CHARACTER_KEY = `Caelindra-${REALM}`;

const HOUR = 3600;
const DAY = 86_400;

// Item quality: 0 Poor, 1 Common, 2 Uncommon, 3 Rare, 4 Epic.
const QUALITY_COLOURS = ["ff9d9d9d", "ffffffff", "ff1eff00", "ff0070dd", "ffa335ee"] as const;

interface SampleItem {
  name: string;
  quality: number;
  category: string;
  subCategory: string;
  icon: string;
}

// Real item ids and names of the game (the item list shipped with the page knows them all).
const ITEMS: Readonly<Record<number, SampleItem>> = {
  6948: { name: "Hearthstone", quality: 1, category: "Miscellaneous", subCategory: "Junk", icon: "inv_misc_rune_01" },
  21841: { name: "Netherweave Bag", quality: 2, category: "Container", subCategory: "Bag", icon: "inv_misc_bag_23_netherweave" },
  21843: { name: "Imbued Netherweave Bag", quality: 2, category: "Container", subCategory: "Bag", icon: "inv_misc_bag_24_netherweave_imbued" },
  21845: { name: "Primal Mooncloth", quality: 3, category: "Trade Goods", subCategory: "Cloth", icon: "inv_fabric_moonrag_primal" },
  21877: { name: "Netherweave Cloth", quality: 1, category: "Trade Goods", subCategory: "Cloth", icon: "inv_fabric_netherweave" },
  21884: { name: "Primal Fire", quality: 2, category: "Trade Goods", subCategory: "Elemental", icon: "inv_elemental_primal_fire" },
  21885: { name: "Primal Water", quality: 2, category: "Trade Goods", subCategory: "Elemental", icon: "inv_elemental_primal_water" },
  21886: { name: "Primal Life", quality: 2, category: "Trade Goods", subCategory: "Elemental", icon: "inv_elemental_primal_life" },
  21887: { name: "Knothide Leather", quality: 1, category: "Trade Goods", subCategory: "Leather", icon: "inv_misc_leatherscrap_10" },
  22445: { name: "Arcane Dust", quality: 1, category: "Trade Goods", subCategory: "Enchanting", icon: "inv_enchant_dustarcane" },
  22446: { name: "Greater Planar Essence", quality: 2, category: "Trade Goods", subCategory: "Enchanting", icon: "inv_enchant_essencearcanelarge" },
  22450: { name: "Void Crystal", quality: 4, category: "Trade Goods", subCategory: "Enchanting", icon: "inv_enchant_voidcrystal" },
  22451: { name: "Primal Air", quality: 2, category: "Trade Goods", subCategory: "Elemental", icon: "inv_elemental_primal_air" },
  22452: { name: "Primal Earth", quality: 2, category: "Trade Goods", subCategory: "Elemental", icon: "inv_elemental_primal_earth" },
  22456: { name: "Primal Shadow", quality: 2, category: "Trade Goods", subCategory: "Elemental", icon: "inv_elemental_primal_shadow" },
  22457: { name: "Primal Mana", quality: 2, category: "Trade Goods", subCategory: "Elemental", icon: "inv_elemental_primal_mana" },
  22786: { name: "Dreaming Glory", quality: 1, category: "Trade Goods", subCategory: "Herb", icon: "inv_misc_herb_dreamingglory" },
  22793: { name: "Mana Thistle", quality: 1, category: "Trade Goods", subCategory: "Herb", icon: "inv_misc_herb_manathistle" },
  22825: { name: "Elixir of Healing Power", quality: 1, category: "Consumable", subCategory: "Elixir", icon: "inv_potion_142" },
  22829: { name: "Super Healing Potion", quality: 1, category: "Consumable", subCategory: "Potion", icon: "inv_potion_131" },
  22832: { name: "Super Mana Potion", quality: 1, category: "Consumable", subCategory: "Potion", icon: "inv_potion_137" },
  22853: { name: "Flask of Mighty Restoration", quality: 1, category: "Consumable", subCategory: "Flask", icon: "inv_potion_118" },
  23424: { name: "Fel Iron Ore", quality: 1, category: "Trade Goods", subCategory: "Metal & Stone", icon: "inv_ore_feliron" },
  23425: { name: "Adamantite Ore", quality: 1, category: "Trade Goods", subCategory: "Metal & Stone", icon: "inv_ore_adamantium" },
  23427: { name: "Eternium Ore", quality: 2, category: "Trade Goods", subCategory: "Metal & Stone", icon: "inv_ore_eternium" },
  23436: { name: "Living Ruby", quality: 3, category: "Gem", subCategory: "Red", icon: "inv_jewelcrafting_livingruby_02" },
  23438: { name: "Star of Elune", quality: 3, category: "Gem", subCategory: "Blue", icon: "inv_jewelcrafting_starofelune_02" },
  23440: { name: "Dawnstone", quality: 3, category: "Gem", subCategory: "Yellow", icon: "inv_jewelcrafting_dawnstone_02" },
  23445: { name: "Fel Iron Bar", quality: 1, category: "Trade Goods", subCategory: "Metal & Stone", icon: "inv_ingot_feliron" },
  27657: { name: "Blackened Basilisk", quality: 1, category: "Consumable", subCategory: "Food & Drink", icon: "inv_misc_food_86_basilisk" },
  27860: { name: "Purified Draenic Water", quality: 1, category: "Consumable", subCategory: "Food & Drink", icon: "inv_drink_waterskin_12" },
  28100: { name: "Volatile Healing Potion", quality: 1, category: "Consumable", subCategory: "Potion", icon: "inv_potion_40" },
};

// Holy Paladin gear of a player a few weeks into Karazhan, by inventory slot.
const EQUIPMENT: ReadonlyArray<readonly [slot: number, id: number, name: string, quality: number]> = [
  [1, 29061, "Justicar Diadem", 4],
  [2, 31691, "Natasha's Guardian Cord", 3],
  [3, 21874, "Primal Mooncloth Shoulders", 4],
  [4, 4334, "Formal White Shirt", 1],
  [5, 21875, "Primal Mooncloth Robe", 4],
  [6, 21873, "Primal Mooncloth Belt", 4],
  [7, 24261, "Whitemend Pants", 4],
  [8, 27411, "Slippers of Serenity", 3],
  [9, 29183, "Bindings of the Timewalker", 4],
  [10, 28505, "Gauntlets of Renewed Hope", 4],
  [11, 29169, "Ring of Convalescence", 3],
  [12, 28763, "Jade Ring of the Everliving", 4],
  [13, 29376, "Essence of the Martyr", 4],
  [14, 30841, "Lower City Prayerbook", 3],
  [15, 31329, "Lifegiving Cloak", 4],
  [16, 28771, "Light's Justice", 4],
  [17, 29274, "Tears of Heaven", 4],
  [18, 28296, "Libram of the Lightbringer", 3],
];

type Contents = ReadonlyArray<readonly [slot: number, id: number, count: number]>;

const BAGS: ReadonlyArray<readonly [container: number, size: number, contents: Contents]> = [
  [0, 16, [[1, 6948, 1], [2, 22829, 12], [3, 22832, 15], [4, 28100, 5], [5, 22853, 4], [6, 22825, 7], [7, 27657, 18], [8, 27860, 20]]],
  [1, 20, [[1, 21877, 20], [2, 21877, 20], [3, 21877, 14], [4, 21845, 2], [5, 22451, 4], [6, 22457, 6], [7, 21886, 3]]],
  [2, 16, [[1, 23427, 7], [2, 23425, 14], [3, 23424, 20], [4, 22445, 18], [5, 22793, 6], [6, 22786, 14]]],
  [3, 16, [[1, 23436, 1], [2, 23440, 2], [3, 22450, 2]]],
  [4, 16, []],
];

const BANK: ReadonlyArray<readonly [container: number, size: number, contents: Contents]> = [
  [-1, 28, [[1, 21884, 9], [2, 21885, 5], [3, 22456, 4], [4, 22452, 6], [5, 22446, 12], [6, 22450, 3], [7, 21877, 20], [8, 21877, 20], [9, 23445, 20], [10, 21887, 15], [11, 23438, 1]]],
  [5, 20, [[1, 22829, 20], [2, 22832, 20], [3, 22457, 8], [4, 23425, 20]]],
  [6, 16, []],
];

/** The prices of the auction scan, oldest day first; the last one is the current price. */
const PRICE_SERIES: ReadonlyArray<readonly [id: number, prices: readonly number[]]> = [
  [22829, [14_500, 14_000, 13_200, 12_600, 11_900]],
  [22832, [17_800, 18_200, 18_000, 18_500, 18_400]],
  [21877, [3_200, 3_400, 3_500, 3_900, 4_100]],
  [22451, [152_000, 149_500, 147_000, 141_000, 138_500]],
  [23427, [31_000, 30_500, 29_800, 30_200, 29_900]],
  [22457, [98_000, 104_000, 109_500, 115_000, 121_500]],
  [21886, [142_000, 145_000, 151_000, 149_000, 152_500]],
  [22450, [335_000, 318_000, 301_000, 289_000, 272_500]],
  [22445, [24_500, 25_200, 25_800, 24_900, 25_500]],
  [23425, [42_000, 41_000, 40_500, 39_800, 38_900]],
  [22793, [61_000, 64_500, 66_000, 70_500, 72_000]],
  [23436, [690_000, 672_000, 655_000, 640_000, 628_000]],
  [21845, [820_000, 845_000, 880_000, 905_000, 990_000]],
];

const MONEY = 38_425_617;
/** Total gold of the last seven days, oldest first; the last is today's money. */
const GOLD_SERIES = [35_210_400, 35_988_150, 36_452_000, 36_120_775, 37_305_300, 37_940_020, MONEY];

export function itemLink(id: number, name: string, quality: number): string {
  return `|c${QUALITY_COLOURS[quality] ?? QUALITY_COLOURS[1]}|Hitem:${id}:0:0:0:0:0:0:0|h[${name}]|h|r`;
}

/** A date as the auction history writes it (YYYY-MM-DD, UTC). */
export function dateKey(unixSeconds: number): string {
  return new Date(unixSeconds * 1000).toISOString().slice(0, 10);
}

function bagItem(id: number, count: number): R.BagItem {
  const item = ITEMS[id];
  if (!item) throw new Error(`sample item ${id} is not in the sample item table`);
  return { id, count, link: itemLink(id, item.name, item.quality), name: item.name };
}

function containers(list: typeof BAGS): Record<string, R.Bag> {
  const result: Record<string, R.Bag> = {};
  for (const [container, size, contents] of list) {
    const items: Record<string, R.BagItem> = {};
    for (const [slot, id, count] of contents) items[slot] = bagItem(id, count);
    result[container] = { size, items };
  }
  return result;
}

function equipment(): Record<string, R.EquipmentSlot> {
  const result: Record<string, R.EquipmentSlot> = {};
  for (const [slot, id, name, quality] of EQUIPMENT) result[slot] = { id, name, link: itemLink(id, name, quality) };
  return result;
}

const COMBAT_STATS: R.CombatStats = {
  bonusHealing: 1362,
  bonusDamage: 458,
  spellCritRating: 121,
  spellCritPercent: 17.84,
  spellHitRating: 0,
  spellHasteRating: 0,
  mp5: 86,
  mp5NotCasting: 174,
  attackPower: 162,
  meleeHitRating: 0,
  meleeCritRating: 0,
  meleeCritPercent: 5.41,
  meleeHasteRating: 0,
  expertiseRating: 0,
  rangedAttackPower: 0,
  armor: 5620,
  defenseRating: 0,
  dodgeRating: 0,
  parryRating: 0,
  blockRating: 0,
  resilience: 0,
  strength: 112,
  agility: 64,
  stamina: 418,
  intellect: 512,
  spirit: 148,
  health: 9215,
  mana: 11_860,
};

function character(now: number): R.Character {
  const lastUpdate = now - 25 * 60;
  const transmuteReady = now + 14 * HOUR + 12 * 60;
  return {
    name: "Caelindra",
    realm: REALM,
    class: "PALADIN",
    race: "Blood Elf",
    level: 70,
    faction: FACTION,
    money: MONEY,
    bags: containers(BAGS),
    bank: containers(BANK),
    bankLastUpdate: now - 2 * DAY - 3 * HOUR,
    equipment: equipment(),
    professions: {
      Tailoring: { skill: 375, maxSkill: 375, icon: "Trade_Tailoring" },
      Alchemy: { skill: 375, maxSkill: 375, icon: "Trade_Alchemy" },
    },
    cooldowns: {
      "Primal Mooncloth": { spellId: 26751, readyAt: now - 3 * HOUR, remaining: 0, ready: true },
      "Transmute: Primal Might": {
        spellId: 29688,
        readyAt: transmuteReady,
        remaining: transmuteReady - lastUpdate,
        ready: false,
      },
    },
    guild: { name: "Sunstrider Vanguard", rank: "Raider", rankIndex: 3 },
    spec: {
      activeSpec: 1,
      trees: {
        1: { name: "Holy", points: 41, icon: "Spell_Holy_HolyBolt" },
        2: { name: "Protection", points: 20, icon: "Spell_Holy_DevotionAura" },
        3: { name: "Retribution", points: 0, icon: "Spell_Holy_AuraOfLight" },
      },
      primaryTree: 1,
      primaryTreeName: "Holy",
      totalPoints: 61,
    },
    combatStats: { ...COMBAT_STATS },
    lastUpdate,
  };
}

function auctionScan(now: number): R.AHPrices {
  const scanTime = now - 2 * HOUR;
  const items: Record<string, R.AHItem> = {};
  for (const [id, prices] of PRICE_SERIES) {
    const item = ITEMS[id]!;
    const history: Record<string, number> = {};
    prices.forEach((price, index) => {
      history[dateKey(now - (prices.length - 1 - index) * DAY)] = price;
    });
    items[id] = {
      itemId: id,
      name: item.name,
      category: item.category,
      subCategory: item.subCategory,
      icon: item.icon,
      quality: item.quality,
      currentPrice: prices[prices.length - 1]!,
      lastUpdate: scanTime,
      history,
      source: "Auctionator",
      needsEnrichment: false,
    };
  }
  return { items, scanTime, realm: REALM, faction: FACTION };
}

/** The sample account as the program would answer `GetAccountData`. */
export function sampleAccount(now: number): R.AccountData {
  const characters = { [SAMPLE_CHARACTER_KEY]: character(now) };
  return {
    characters,
    totalGold: MONEY,
    lastSync: now - 25 * 60,
    addonVersion: SAMPLE_ADDON_VERSION,
    ahPrices: auctionScan(now),
  };
}

/** A week of account gold, one snapshot a day, oldest first. */
export function sampleGoldHistory(now: number): R.GoldSnapshot[] {
  return GOLD_SERIES.map((gold, index) => ({
    timestamp: now - (GOLD_SERIES.length - 1 - index) * DAY - 30 * 60,
    gold,
  }));
}

export function sampleInstallations(): R.WoWInstallation[] {
  return [{ path: SAMPLE_WOW_PATH, hasAddon: true, characterCount: 1, accountCount: 1 }];
}

/** The content phases as the program ships them. */
export function samplePhases(): R.Phase[] {
  return [
    {
      id: "prepatch",
      name: "Pre-Patch",
      shortName: "Pre",
      status: "past",
      majorContent: ["Blood Elves", "Draenei", "Talent Changes"],
      marketNotes: ["Level 58 boosts create demand for Outland prep items"],
    },
    {
      id: "pre-raid",
      name: "Pre-Raid",
      shortName: "PR",
      status: "past",
      majorContent: ["Heroic Dungeons", "Reputation", "Crafted Gear", "Attunements"],
      marketNotes: [
        "Primal Nether from Heroics valuable",
        "Crafted BoE gear in high demand",
        "Enchanting/Gem materials for fresh 70s",
      ],
    },
    {
      id: "phase1",
      name: "Phase 1",
      shortName: "P1",
      status: "current",
      majorContent: ["Karazhan", "Gruul's Lair", "Magtheridon's Lair", "Arena S1"],
      marketNotes: [
        "Void Crystals high demand for enchants",
        "Primal Fire/Shadow for Spellfire/Shadoweave",
        "Flask materials spike",
      ],
    },
    {
      id: "phase2",
      name: "Phase 2",
      shortName: "P2",
      status: "future",
      majorContent: ["Serpentshrine Cavern", "Tempest Keep", "Arena S2"],
      marketNotes: ["Hearts of Darkness become valuable", "Nether Vortex tradeable"],
    },
    {
      id: "phase3",
      name: "Phase 3",
      shortName: "P3",
      status: "future",
      majorContent: ["Hyjal", "Black Temple", "Arena S3"],
      marketNotes: ["Mother Shahraz resistance gear mats"],
    },
    {
      id: "phase4",
      name: "Phase 4",
      shortName: "P4",
      status: "future",
      majorContent: ["Zul'Aman", "Arena S4"],
      marketNotes: ["Badge gear creates new gearing path"],
    },
    {
      id: "phase5",
      name: "Phase 5",
      shortName: "P5",
      status: "future",
      majorContent: ["Sunwell Plateau", "Isle of Quel'Danas"],
      marketNotes: ["Sunmotes extremely valuable", "Epic gems from Sunwell"],
    },
  ];
}

interface ProviderRow {
  name: R.ProviderName;
  label: string;
  isApi: boolean;
  description: string;
}

/** The advisor's providers in the program's order. */
export const SAMPLE_PROVIDERS: readonly ProviderRow[] = [
  { name: "claude", label: "Claude Code CLI", isApi: false, description: "Uses your existing Claude Code subscription" },
  { name: "gemini", label: "Gemini CLI", isApi: false, description: "Uses your existing Gemini CLI setup" },
  {
    name: "rag",
    label: "Velmora AI (Free)",
    isApi: false,
    description: "Built-in AI advisor - works out of the box, no setup needed",
  },
  { name: "claude_api", label: "Claude API", isApi: true, description: "Anthropic API (requires API key)" },
  { name: "openai", label: "OpenAI (GPT-4)", isApi: true, description: "OpenAI API (requires API key)" },
  { name: "gemini_api", label: "Gemini API", isApi: true, description: "Google AI API (requires API key)" },
  { name: "groq", label: "Groq (Free Tier)", isApi: true, description: "Llama 3.3 70B - free at console.groq.com" },
];
