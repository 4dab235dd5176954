// A stand-in for the program's window bridge, for looking at the dashboard and
// measuring it in a plain browser: a generated account (window.__VELMORA_ITEMS__
// auction items, 40,000 by default), the analytics computed from it, chat
// sessions in memory and Warcraft Logs answers shaped as the service sends them.
// Runs as a page init script; it needs nothing from the page.
(() => {
  const startedAt = performance.now();
  const ITEM_COUNT = window.__VELMORA_ITEMS__ ?? 40000;
  const HISTORY_DAYS = window.__VELMORA_HISTORY_DAYS__ ?? 14;
  const DAY = 86400;
  const now = Math.floor(Date.now() / 1000);

  let seed = 1234567;
  const rand = () => {
    // mulberry32
    seed = (seed + 0x6d2b79f5) | 0;
    let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const pick = (list) => list[Math.floor(rand() * list.length)];
  const isoDay = (t) => new Date(t * 1000).toISOString().slice(0, 10);

  const REAL = [
    [23424, "Fel Iron Ore", "Trade Goods", 1, 18000],
    [23425, "Adamantite Ore", "Trade Goods", 1, 38900],
    [23427, "Eternium Ore", "Trade Goods", 2, 29900],
    [22451, "Primal Air", "Trade Goods", 2, 138500],
    [21885, "Primal Water", "Trade Goods", 2, 121500],
    [21884, "Primal Fire", "Trade Goods", 2, 170000],
    [22452, "Primal Earth", "Trade Goods", 2, 98000],
    [22457, "Primal Mana", "Trade Goods", 2, 160000],
    [21877, "Netherweave Cloth", "Trade Goods", 1, 4100],
    [22829, "Super Healing Potion", "Consumable", 1, 11900],
    [22832, "Super Mana Potion", "Consumable", 1, 18400],
    [22861, "Flask of Blinding Light", "Consumable", 1, 420000],
    [23436, "Living Ruby", "Gem", 3, 628000],
    [23437, "Talasite", "Gem", 3, 240000],
    [24478, "Jaggal Pearl", "Trade Goods", 2, 52000],
    [21886, "Primal Life", "Trade Goods", 2, 152500],
    [22445, "Arcane Dust", "Trade Goods", 1, 25500],
    [22446, "Greater Planar Essence", "Trade Goods", 2, 99000],
    [22450, "Void Crystal", "Trade Goods", 4, 990000],
    [21840, "Bolt of Netherweave", "Trade Goods", 1, 12500],
    [23446, "Adamantite Bar", "Trade Goods", 1, 91000],
    [23447, "Eternium Bar", "Trade Goods", 2, 72000],
    [23449, "Khorium Bar", "Trade Goods", 2, 250000],
    [28101, "Bag, \"Traveler's\" Large", "Container", 2, 450000],
  ];
  const CATEGORIES = ["Trade Goods", "Consumable", "Gem", "Recipe", "Armor", "Weapon", "Container", "Quest", "Miscellaneous", "Reagent", "Projectile", "Glyph"];
  const ADJ = ["Glowing", "Fel", "Arcane", "Ancient", "Shadow", "Blessed", "Runed", "Frozen", "Savage", "Heavy", "Mystic", "Elder", "Crimson", "Sunforged", "Netherstorm"];
  const NOUN = ["Shard", "Dust", "Essence", "Scale", "Hide", "Leaf", "Crystal", "Bar", "Potion", "Elixir", "Gem", "Pearl", "Thread", "Idol", "Plans"];
  const OF = ["of the Bear", "of the Eagle", "of the Monkey", "of Healing", "of Shadow Wrath", "of Stamina", "", "", ""];

  function history(price) {
    const h = {};
    const days = 3 + Math.floor(rand() * (HISTORY_DAYS - 2));
    for (let d = days; d >= 1; d--) {
      let p = Math.max(1, Math.round(price * (0.75 + rand() * 0.6)));
      if (rand() < 0.04) p *= 12; // a mispriced listing now and then
      h[isoDay(now - d * DAY)] = p;
    }
    return h;
  }

  const items = {};
  REAL.forEach(([id, name, category, quality, price]) => {
    items[id] = { itemId: id, name, category, quality, currentPrice: price, lastUpdate: now - 7200, history: history(price), source: "Auctionator", needsEnrichment: false };
  });
  for (let i = 0; i < ITEM_COUNT - REAL.length; i++) {
    const id = 100000 + i;
    const price = Math.round(10 ** (2 + rand() * 5));
    const name = `${pick(ADJ)} ${pick(NOUN)} ${pick(OF)}`.trim() + ` ${i}`;
    const item = { itemId: id, name, category: rand() < 0.03 ? "" : pick(CATEGORIES), quality: Math.floor(rand() * 5), currentPrice: price, lastUpdate: now - 7200, history: history(price), source: "Auctionator", needsEnrichment: false };
    if (rand() < 0.01) item.signal = pick(["HOT", "CRAFT"]);
    items[id] = item;
  }

  const bag = (entries) => ({ size: 16, items: Object.fromEntries(entries.map(([id, count], slot) => [String(slot + 1), { id, count, link: "", name: items[id]?.name ?? `Item ${id}` }])) });
  const character = (name, cls, level, money, extra) => ({
    name, realm: "Dreamscythe", class: cls, race: "Blood Elf", level, faction: "Horde", money,
    bags: { "0": bag([[23424, 20], [23425, 12], [21877, 20], [22829, 5]]), "1": bag([[23424, 7], [22451, 3]]) },
    bank: { "-1": bag([[23436, 2], [21877, 40]]), "5": bag([[23424, 3], [22457, 4]]) },
    equipment: {}, professions: {}, cooldowns: {}, lastUpdate: now - 3600, ...extra,
  });
  const characters = {
    "Caelindra-Dreamscythe": character("Caelindra", "PALADIN", 70, 123456789, {
      cooldowns: { "Transmute: Primal Might": { spellId: 29688, readyAt: now + 5400, remaining: 5400, ready: false }, "Primal Mooncloth": { spellId: 26751, readyAt: 0, remaining: 0, ready: true } },
      spec: { activeSpec: 1, trees: {}, primaryTree: 1, primaryTreeName: "Holy", totalPoints: 61 },
    }),
    "Thrall-Dreamscythe": character("Thrall", "SHAMAN", 70, 45678901, { cooldowns: { Spellcloth: { spellId: 31373, readyAt: now + 50000, remaining: 50000, ready: false } } }),
    "Zugzug-Dreamscythe": character("Zugzug", "WARRIOR", 64, 987654, {}),
  };
  const account = {
    characters,
    totalGold: Object.values(characters).reduce((s, c) => s + c.money, 0),
    lastSync: now - 600,
    addonVersion: "1.0.0",
    ahPrices: { items, scanTime: now - 7200, realm: "Dreamscythe", faction: "Horde" },
  };

  // --- analytics, as the program answers them
  const allBagItems = () => {
    const out = [];
    for (const [key, c] of Object.entries(characters)) {
      for (const [b, container] of Object.entries(c.bags)) for (const [s, it] of Object.entries(container.items)) out.push({ character: key, location: `Bag ${b}`, slot: +s, item: it });
      for (const [b, container] of Object.entries(c.bank ?? {})) for (const [s, it] of Object.entries(container.items)) out.push({ character: key, location: `Bank ${b}`, slot: +s, item: it });
    }
    return out;
  };
  const valuation = () =>
    Object.keys(characters).map((key) => {
      const entries = allBagItems()
        .filter((r) => r.character === key && items[r.item.id]?.currentPrice > 0)
        .map((r) => ({ itemId: r.item.id, name: r.item.name, count: r.item.count, unitPrice: items[r.item.id].currentPrice, totalValue: items[r.item.id].currentPrice * r.item.count, location: r.location, character: key }));
      const bagValue = entries.filter((e) => e.location.startsWith("Bag")).reduce((s, e) => s + e.totalValue, 0);
      const bankValue = entries.filter((e) => e.location.startsWith("Bank")).reduce((s, e) => s + e.totalValue, 0);
      return { character: key, bagValue, bankValue, totalValue: bagValue + bankValue, itemCount: entries.length, topItems: entries.sort((a, b) => b.totalValue - a.totalValue).slice(0, 10) };
    });
  const scanHistory = () => {
    const byDate = {};
    for (const it of Object.values(items)) for (const [d, p] of Object.entries(it.history)) if (p > 0) (byDate[d] ??= { date: d, itemCount: 0, totalValue: 0 }), byDate[d].itemCount++, (byDate[d].totalValue += p);
    return Object.values(byDate).map((e) => ({ ...e, avgPrice: Math.trunc(e.totalValue / e.itemCount) })).sort((a, b) => (a.date < b.date ? 1 : -1));
  };
  const scanDetail = (date) => {
    const list = Object.values(items).filter((it) => it.history[date] > 0).map((it) => ({ itemId: it.itemId, name: it.name, category: it.category, quality: it.quality, price: it.history[date] })).sort((a, b) => b.price - a.price);
    return { date, items: list, itemCount: list.length, totalValue: list.reduce((s, i) => s + i.price, 0) };
  };
  const trends = (days) => {
    const cutoff = isoDay(now - days * DAY);
    const out = [];
    for (const it of Object.values(items)) {
      const dates = Object.keys(it.history).filter((d) => d >= cutoff && it.history[d] > 0).sort();
      if (!dates.length || !it.currentPrice) continue;
      const change = ((it.currentPrice - it.history[dates[0]]) / it.history[dates[0]]) * 100;
      if (change) out.push({ itemId: it.itemId, name: it.name, category: it.category, oldPrice: Math.trunc(it.currentPrice / (1 + change / 100)), newPrice: it.currentPrice, changePercent: change });
    }
    return out.sort((a, b) => Math.abs(b.changePercent) - Math.abs(a.changePercent)).slice(0, 20);
  };
  const goldHistory = (days) => {
    const points = [];
    for (let d = Math.min(days, 30); d >= 0; d--) points.push({ timestamp: now - d * DAY - 3600, gold: Math.round(account.totalGold * (0.7 + 0.3 * ((30 - d) / 30)) + (rand() - 0.5) * 40_000_000) });
    return points;
  };
  const crowd = () => {
    const list = Object.values(items).slice(0, Math.min(5000, ITEM_COUNT)).filter(() => rand() < 0.6).map((it) => {
      const avg = Math.round(it.currentPrice * (0.7 + rand() * 0.6));
      return { itemId: it.itemId, itemName: it.name, minPrice: Math.round(avg * 0.6), maxPrice: Math.round(avg * 1.5), avgPrice: avg, medianPrice: avg, numReports: 1 + Math.floor(rand() * 80), lastUpdated: 0 };
    });
    return { realm: "Dreamscythe", faction: "Horde", itemCount: list.length, lastAggregation: new Date((now - 3 * 3600) * 1000).toISOString(), items: list.sort((a, b) => b.numReports - a.numReports), cacheAge: 0 };
  };

  // --- chat sessions in memory
  let sessions = [
    { id: "s1", title: "Best way to level alchemy?", createdAt: now - 3 * DAY, updatedAt: now - 120 },
    { id: "s2", title: "Primal Might transmute profits", createdAt: now - 9 * DAY, updatedAt: now - 5 * 3600 },
    { id: "s3", title: "Karazhan attunement steps", createdAt: now - 20 * DAY, updatedAt: now - 10 * DAY },
  ];
  const messages = {
    s1: [
      { id: 1, sessionId: "s1", role: "user", content: "Best way to level alchemy?", createdAt: now - 200 },
      { id: 2, sessionId: "s1", role: "assistant", content: "Level **Alchemy** with [Super Healing Potion](https://www.wowhead.com/tbc/item=22829) from 325 on:\n\n1. Buy herbs when cheap\n2. Sell the potions on the AH", provider: "claude", createdAt: now - 120 },
    ],
    s2: [{ id: 3, sessionId: "s2", role: "user", content: "Is Primal Might worth it?", createdAt: now - 5 * 3600 }],
    s3: [],
  };

  // --- Warcraft Logs, shaped as the service answers
  const zones = [
    { id: 1007, name: "Karazhan", expansion: { id: 1001, name: "The Burning Crusade" }, encounters: [652, 653, 654, 655, 656, 657, 658, 659, 660, 661].map((id, i) => ({ id, name: ["Attumen the Huntsman", "Moroes", "Maiden of Virtue", "Opera Hall", "The Curator", "Terestian Illhoof", "Shade of Aran", "Netherspite", "Chess Event", "Prince Malchezaar"][i] })) },
    { id: 1008, name: "Gruul / Magtheridon", expansion: { id: 1001, name: "The Burning Crusade" }, encounters: [{ id: 649, name: "High King Maulgar" }, { id: 650, name: "Gruul the Dragonkiller" }, { id: 651, name: "Magtheridon" }] },
    { id: 1010, name: "SSC / TK", expansion: { id: 1001, name: "The Burning Crusade" }, encounters: [{ id: 623, name: "Hydross the Unstable" }, { id: 730, name: "Al'ar" }] },
  ];
  const rankings = zones.flatMap((z) => z.encounters.slice(0, 6).map((e, i) => ({ encounter: e, rankPercent: [100, 99.2, 96.4, 81, 55.5, 31, 12][i % 7], medianPercent: 60 + i * 3, totalKills: 12 - i, fastestKill: 90000 + i * 31000, bestAmount: 1480.5 - i * 80, spec: "Holy" })));
  const ranks = Array.from({ length: 9 }, (_, i) => ({
    rankPercent: [99.2, 95.1, 88, 76.5, 64, 52.3, 40, 97, 91][i], historicalPercent: 90 - i * 4, historicalTotal: 5123, amount: 1480.5 - i * 55, duration: 95000 + i * 7000,
    startTime: (now - (i + 1) * 7 * DAY) * 1000, guild: { name: i % 2 ? "Knights of Dawn" : "Eternal Flame" }, report: { code: `r${i}Abc`, fightID: 7 + i, startTime: (now - (i + 1) * 7 * DAY) * 1000 }, spec: "Holy",
  }));
  const table = (players) => ({ data: { totalTime: 95000, entries: players } });
  const fight = (code, fightId, playerName) => ({
    code, title: "Karazhan", startTime: (now - 7 * DAY) * 1000, endTime: (now - 7 * DAY + 3000) * 1000,
    fights: [{ id: fightId, name: "Attumen the Huntsman", startTime: 100000, endTime: 195000, kill: fightId % 3 !== 0, bossPercentage: 23.4 }],
    damageDone: table(["Thrall", "Zugzug", "Caelindra", "Jaina", "Rexxar", "Valeera", "Gul'dan", "Malfurion"].map((n, i) => ({ id: i + 1, name: n, type: ["Shaman", "Warrior", "Paladin", "Mage", "Hunter", "Rogue", "Warlock", "Druid"][i], total: 190000 - i * 17000, abilities: [["Lightning Bolt", 0.42], ["Chain Lightning", 0.25], ["Melee", 0.12], ["Flame Shock", 0.08], ["Earth Shock", 0.05], ["Searing Totem", 0.04], ["Windfury Attack", 0.02], ["Fire Nova", 0.01], ["Magma Totem", 0.005], ["Frost Shock", 0.003], ["Stormstrike", 0.002]].map(([a, f]) => ({ name: a, total: Math.round((190000 - i * 17000) * f) })) }))),
    healingDone: table([{ id: 3, name: "Caelindra", type: "Paladin", total: 210000, abilities: [{ name: "Holy Light", total: 150000 }, { name: "Flash of Light", total: 60000 }] }, { id: 9, name: "Anduin", type: "Priest", total: 180000, abilities: [{ name: "Greater Heal", total: 180000 }] }]),
    damageTaken: table([{ id: 2, name: "Zugzug", type: "Warrior", total: 320000, abilities: [{ name: "Melee", total: 300000 }, { name: "Shadow Cleave", total: 20000 }] }]),
    casts: table([{ id: 3, name: "Caelindra", type: "Paladin", total: 84, abilities: [{ name: "Holy Light", total: 60 }, { name: "Flash of Light", total: 24 }] }]),
    deaths: table([{ id: 6, name: "Valeera", type: "Rogue", deathTime: 80000, killingBlow: { name: "Shadow Cleave" } }]),
    playerID: 3, playerName,
  });

  const phase = { id: "p1", name: "Phase 1", shortName: "P1", status: "current", majorContent: ["Karazhan", "Gruul's Lair", "Magtheridon's Lair"] };
  const providers = [
    { name: "claude", installed: true, label: "Claude Code", isApi: false, hasApiKey: false, description: "" },
    { name: "rag", installed: true, label: "Velmora AI (Free)", isApi: false, hasApiKey: false, description: "" },
  ];

  const answers = {
    DetectWoWPath: () => "/games/wow/_anniversary_",
    SetWoWPath: () => null,
    GetAccountData: () => account,
    GetAuthState: () => ({ isAuthenticated: false, deviceId: "stand-in" }),
    IsAddonInstalled: () => true,
    GetAvailableProviders: () => providers,
    GetLLMProvider: () => "claude",
    RefreshProviders: () => ({ providers, currentProvider: "claude", switched: false, switchedTo: "" }),
    GetMainCharacter: () => "Caelindra-Dreamscythe",
    GetRAGServiceURL: () => "http://localhost:8000",
    GetPhaseInfo: () => ({ currentPhase: phase, nextPhase: null, nextPhaseETA: "", daysUntilNext: null }),
    GetPhaseConfig: () => ({ version: 1, currentPhaseId: "p1", lastUpdated: "", phases: [phase] }),
    GetAppVersion: () => "1.0.0",
    CheckForUpdate: () => ({ available: false, currentVersion: "1.0.0", latestVersion: "1.0.0", releaseNotes: "", downloadURL: "", publishedAt: "" }),
    GetCrowdPrices: () => crowd(),
    GetInventoryValuation: () => valuation(),
    SearchInventory: (q) => allBagItems().filter((r) => !q.trim() || r.item.name.toLowerCase().includes(q.trim().toLowerCase())),
    GetGoldHistory: (days) => goldHistory(days),
    GetScanHistory: () => scanHistory(),
    GetScanHistoryDetail: (date) => scanDetail(date),
    GetMarketTrends: (days) => trends(days),
    GetChatSessions: () => sessions,
    GetChatMessages: (id) => messages[id] ?? [],
    DeleteChatSession: (id) => {
      sessions = sessions.filter((s) => s.id !== id);
      return null;
    },
    CreateChatSession: (title) => {
      const id = `s${Date.now()}`;
      sessions = [{ id, title, createdAt: now, updatedAt: now }, ...sessions];
      messages[id] = [];
      return id;
    },
    SaveChatMessage: () => null,
    SendChatMessage: (text) => new Promise((resolve) => setTimeout(() => resolve({ response: `You asked: *${text.slice(0, 80)}*`, sources: [], suggestedActions: null, provider: "claude", fallback: false, rateLimited: false }), 400)),
    CheckRAGHealth: () => true,
    WCLCheckHealth: () => ({ configured: true, connected: window.__VELMORA_WCL__ !== false }),
    WCLGetZones: (exp) => (exp === 1001 || exp === 0 ? zones : []),
    WCLGetCharacterParses: (_r, _realm, name) => ({ id: 5, name, classID: 6, zoneRankings: { zone: 1007, metric: "dps", rankings } }),
    WCLGetEncounterRankings: (_r, _realm, name) => ({ id: 5, name, classID: 6, encounterRankings: { bestAmount: 1480.5, totalKills: 9, fastestKill: 95000, ranks } }),
    WCLGetFightSummary: (code, fightId, playerName) => fight(code, fightId, playerName),
    OpenAuthURL: () => null,
  };

  window.__standInMs = Math.round(performance.now() - startedAt);
  window.velmora = {
    call: async (name, args) => {
      const answer = answers[name];
      return answer ? answer(...(args ?? [])) : null;
    },
    on: () => () => {},
    off: () => {},
  };
})();
