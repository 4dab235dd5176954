-- The add-on in a hostile client: game functions missing or raising, odd
-- events, and saved data in any shape. It must never raise a Lua error, and
-- whatever it cannot read keeps its previously recorded value.
local dir = (arg and arg[0] or ""):match("^(.*)[/\\]") or "."
local H = dofile(dir .. "/harness.lua")
local F = dofile(dir .. "/fixtures.lua")
local T = dofile(dir .. "/testlib.lua")

local CAEL = "Caelindra-Dreamscythe"

local function login(fx, saved, opts)
    local g = H.new(fx):load(saved, opts)
    g:settle(10)
    return g
end

-- A character with everything recorded once: bank, cooldowns, prices.
local function recorded()
    local fx = F.caelindra()
    fx.auction.auctions = F.market(0)
    local g = login(fx)
    g:openBank()
    g:settle(10)
    g:closeBank()
    g:openTradeSkill("Alchemy")
    g:openTradeSkill("Tailoring")
    g:closeTradeSkill()
    g:settle(10)
    g:openAH()
    g:settle(900)
    g:closeAH()
    g:settle(10)
    T.clean(g, "baseline")
    return g
end

local function apply(g, mode, names)
    for _, name in ipairs(names) do
        if mode == "remove" then g:remove(name) else g:breakApi(name) end
    end
end

-- Changes to the world, each visible in one part of the saved character.
local M = {
    money = function(fx) fx.player.money = 1 end,
    level = function(fx) fx.player.level = 69 end,
    class = function(fx) fx.player.class = "Priest" end,
    race = function(fx) fx.player.race = "Dwarf" end,
    faction = function(fx) fx.player.faction = "Horde" end,
    guild = function(fx) fx.guild = { name = "Other Guild", rank = "Member", rankIndex = 4 } end,
    bags = function(fx) fx.bags[0].items[2].count = 1 end,
    equipment = function(fx) fx.equipment[16] = 29175 end,
    professions = function(fx) fx.skills[6].rank = 300 end,
    spec = function(fx) fx.talents.tabs[3].points = 5 end,
    combatStats = function(fx)
        fx.stats.bonusHealing, fx.stats.health, fx.stats.mana = 1, 1, 1
        fx.stats.critChance, fx.stats.armor = 1, { 1, 1 }
        fx.stats.stats = { { 1, 1 }, { 1, 1 }, { 1, 1 }, { 1, 1 }, { 1, 1 } }
        fx.stats.manaRegen, fx.stats.attackPower, fx.stats.rangedAttackPower = { 1, 1 }, { 1, 0, 0 }, { 1, 0, 0 }
        fx.stats.spellDamage, fx.stats.spellCrit, fx.stats.ratings = { [2] = 1 }, { [2] = 1 }, { [11] = 1 }
    end,
}

-- key: the part of the character; apis: the functions that read it.
local SECTION_CASES = {
    { key = "money", apis = { "GetMoney" } },
    { key = "level", apis = { "UnitLevel" } },
    { key = "class", apis = { "UnitClass" } },
    { key = "race", apis = { "UnitRace" } },
    { key = "faction", apis = { "UnitFactionGroup" } },
    { key = "guild", apis = { "GetGuildInfo" } },
    { key = "bags", apis = { "C_Container.GetContainerNumSlots", "GetContainerNumSlots" } },
    { key = "bags", apis = { "C_Container.GetContainerItemInfo" }, modes = { "break" } },
    { key = "bags", apis = { "C_Container.GetContainerItemInfo", "GetContainerItemInfo",
        "C_Container.GetContainerItemLink", "GetContainerItemLink" }, modes = { "remove" } },
    { key = "equipment", apis = { "GetInventoryItemLink", "GetInventoryItemID" } },
    { key = "equipment", apis = { "GetInventoryItemLink" }, modes = { "break" } },
    { key = "professions", apis = { "GetNumSkillLines" } },
    { key = "professions", apis = { "GetSkillLineInfo" } },
    { key = "spec", label = "talents", apis = { "GetNumTalentTabs" } },
    { key = "spec", label = "talents", apis = { "GetTalentTabInfo" } },
    { key = "cooldowns", apis = { "GetSpellCooldown" }, modes = { "break" } },
    { key = "bags", apis = { "GetItemInfo" }, modes = { "break" } },
    { key = "equipment", apis = { "GetItemInfo" }, modes = { "break" } },
}
-- Each character-sheet function: missing keeps its own numbers, raising keeps the sheet.
local STAT_APIS = {
    GetSpellBonusHealing = { "bonusHealing" },
    GetSpellBonusDamage = { "bonusDamage" },
    GetSpellCritChance = { "spellCritPercent" },
    GetCombatRating = { "spellCritRating" },
    GetManaRegen = { "mp5", "mp5NotCasting" },
    UnitAttackPower = { "attackPower" },
    UnitRangedAttackPower = { "rangedAttackPower" },
    GetCritChance = { "meleeCritPercent" },
    UnitArmor = { "armor" },
    UnitStat = { "strength", "agility", "stamina", "intellect", "spirit" },
    UnitHealthMax = { "health" },
}

local function sectionCase(c, mode)
    T.case(("%s %s: %s kept"):format(mode == "remove" and "missing" or "raising",
        table.concat(c.apis, " + "), c.label or c.key), function()
        local g = recorded()
        local before = H.deepcopy(g:character(CAEL))
        apply(g, mode, c.apis)
        for _, m in pairs(M) do m(g.fx) end
        g:advance(30)
        g:fire("PLAYER_MONEY")
        g:fire("BAG_UPDATE", 0)
        g:settle(10)
        g:slash("/orvane")
        T.clean(g)
        local after = g:character(CAEL)
        T.eq(after[c.key], before[c.key], c.label or c.key)
        T.ok(after.lastUpdate > before.lastUpdate, "the rest was recorded")
        T.ok(H.loadSaved(g:logout()), "saved file loads")
        T.clean(g, "logout")
    end)
end

for _, c in ipairs(SECTION_CASES) do
    for _, mode in ipairs(c.modes or { "remove", "break" }) do sectionCase(c, mode) end
end

for api, keys in pairs(STAT_APIS) do
    T.case("missing " .. api .. ": its numbers kept, the rest of the sheet updated", function()
        local g = recorded()
        local before = H.deepcopy(g:character(CAEL).combatStats)
        g:remove(api)
        M.combatStats(g.fx)
        g:slash("/orvane")
        T.clean(g)
        local after = g:character(CAEL).combatStats
        local own = {}
        for _, k in ipairs(keys) do
            own[k] = true
            T.eq(after[k], before[k], k)
        end
        local changed = 0
        for k, v in pairs(after) do
            if not own[k] and v ~= before[k] then changed = changed + 1 end
        end
        T.ok(changed > 0, "other numbers updated")
    end)
    T.case("raising " .. api .. ": the whole sheet kept", function()
        local g = recorded()
        local before = H.deepcopy(g:character(CAEL).combatStats)
        g:breakApi(api)
        M.combatStats(g.fx)
        g:slash("/orvane")
        T.clean(g)
        T.eq(g:character(CAEL).combatStats, before, "combatStats")
    end)
end

T.case("mana falls back to UnitManaMax; with neither it is kept", function()
    local g = recorded()
    g:remove("UnitPowerMax")
    g.fx.stats.mana = 1234
    g:slash("/orvane")
    T.eq(g:character(CAEL).combatStats.mana, 1234, "UnitManaMax")
    g:remove("UnitManaMax")
    g.fx.stats.mana = 1
    g:slash("/orvane")
    T.eq(g:character(CAEL).combatStats.mana, 1234, "kept")
    T.clean(g)
end)

T.case("without GetSpellCooldown or GetTime cooldowns count down from what was stored", function()
    for _, c in ipairs({ { "remove", "GetSpellCooldown" }, { "remove", "GetTime" }, { "break", "GetTime" } }) do
        local g = recorded()
        local before = H.deepcopy(g:character(CAEL).cooldowns)
        apply(g, c[1], { c[2] })
        g:advance(60)
        g:slash("/orvane")
        T.clean(g, c[1] .. " " .. c[2])
        local after = g:character(CAEL).cooldowns
        for key, e in pairs(before) do
            if not e.ready then
                T.eq(after[key].readyAt, e.readyAt, key .. " readyAt")
                T.ok(after[key].remaining < e.remaining, key .. " counts down")
            end
        end
    end
end)

T.case("missing GetItemInfo: names come from the item links", function()
    local g = recorded()
    local before = H.deepcopy(g:character(CAEL))
    g:remove("GetItemInfo")
    g:slash("/orvane")
    T.clean(g)
    T.eq(g:character(CAEL).bags, before.bags, "bags")
    T.eq(g:character(CAEL).equipment, before.equipment, "equipment")
end)

T.case("missing GetActiveTalentGroup: the first group", function()
    local g = recorded()
    g:remove("GetActiveTalentGroup")
    g.fx.talents.tabs[3].points = 5
    g:slash("/orvane")
    T.clean(g)
    T.eq(g:character(CAEL).spec.activeSpec, 1, "activeSpec")
    T.eq(g:character(CAEL).spec.totalPoints, 66, "still recorded")
end)

T.case("missing IsInGuild: the guild is still read", function()
    local g = recorded()
    g:remove("IsInGuild")
    g.fx.guild.rank = "Raider"
    g:slash("/orvane")
    T.clean(g)
    T.eq(g:character(CAEL).guild.rank, "Raider", "rank")
end)

T.case("raising UnitName or GetRealmName: nothing recorded, nothing raised", function()
    for _, api in ipairs({ "UnitName", "GetRealmName" }) do
        local g = recorded()
        local before = H.deepcopy(g:character(CAEL))
        g:breakApi(api)
        g.fx.player.money = 5
        g:fire("PLAYER_MONEY")
        g:settle(10)
        g:slash("/orvane")
        g:openBank()
        g:openTradeSkill("Alchemy")
        g:settle(10)
        T.clean(g, api)
        T.eq(g:character(CAEL), before, api .. ": character unchanged")
        T.contains(g:lastChat(), "not loaded yet", api .. ": message")
        T.ok(H.loadSaved(g:logout()), api .. ": saved file loads")
    end
end)

T.case("missing time(): recordings go on", function()
    local g = recorded()
    g:remove("time")
    g.fx.player.money = 9
    g:slash("/orvane")
    T.clean(g)
    T.eq(g:character(CAEL).money, 9, "money")
end)

T.case("trade skill functions failing keep the known cooldowns", function()
    for _, api in ipairs({ "GetTradeSkillCooldown", "GetTradeSkillInfo", "GetNumTradeSkills" }) do
        for _, mode in ipairs({ "remove", "break" }) do
            local g = recorded()
            local before = H.deepcopy(g:character(CAEL).cooldowns)
            apply(g, mode, { api })
            g:openTradeSkill("Tailoring")
            g:settle(10)
            T.clean(g, mode .. " " .. api)
            T.eq(g:character(CAEL).cooldowns["Primal Mooncloth"].readyAt, before["Primal Mooncloth"].readyAt,
                mode .. " " .. api)
        end
    end
end)

local AH_APIS = { "CanSendAuctionQuery", "QueryAuctionItems", "GetNumAuctionItems", "GetAuctionItemInfo", "date" }
for _, api in ipairs(AH_APIS) do
    for _, mode in ipairs({ "remove", "break" }) do
        T.case(("%s %s: the previous prices are kept"):format(mode == "remove" and "missing" or "raising", api), function()
            local g = recorded()
            local before = H.deepcopy(g:db().ahPrices)
            apply(g, mode, { api })
            g:advance(1000)
            g.fx.auction.auctions = F.market(3)
            g:openAH()
            g:settle(900)
            g:closeAH()
            g:settle(10)
            T.clean(g)
            T.eq(g:db().ahPrices, before, "ahPrices")
            T.ok(H.loadSaved(g:logout()), "saved file loads")
            T.clean(g, "logout")
        end)
    end
end

T.case("an item info lookup failing during the merge keeps the previous prices", function()
    local g = recorded()
    local before = H.deepcopy(g:db().ahPrices)
    g:breakApi("GetItemInfo")
    g:advance(1000)
    g.fx.auction.auctions = { { id = 99999, count = 1, buyout = 5 } }
    g:openAH()
    g:settle(900)
    T.clean(g)
    T.eq(g:db().ahPrices, before, "ahPrices")
end)

T.case("no CreateFrame: the add-on stays quiet, /orvane still records", function()
    local g = H.new(F.caelindra())
    g:remove("CreateFrame")
    g:load(nil)
    g:settle(10)
    g:slash("/orvane")
    T.clean(g)
    T.ok(g:character(CAEL), "recorded by /orvane")
    T.ok(H.loadSaved(g:logout()), "saved file loads")
end)

T.case("no chat frame: messages go through print", function()
    local g = H.new(F.caelindra())
    g.env.DEFAULT_CHAT_FRAME = nil
    g:load(nil)
    g:settle(10)
    g:slash("/orvane")
    T.clean(g)
    T.contains(g:lastChat(), "Velmora: recorded Caelindra-Dreamscythe", "printed")
end)

T.case("no SlashCmdList: loads without the command", function()
    local g = H.new(F.caelindra())
    g.env.SlashCmdList = nil
    g:load(nil)
    g:settle(10)
    T.clean(g)
    T.ok(g:character(CAEL), "recorded by events")
end)

T.case("events this client does not know are skipped", function()
    local fx = F.caelindra()
    fx.unknownEvents = { "PLAYER_TALENT_UPDATE", "CRAFT_SHOW", "CRAFT_UPDATE", "PLAYERBANKSLOTS_CHANGED" }
    local g = login(fx)
    T.clean(g)
    T.ok(g:character(CAEL).spec, "recorded")
end)

T.case("container functions answering nonsense", function()
    local fx = F.caelindra()
    local g = login(fx)
    g.env.C_Container.GetContainerNumSlots = function() return 1e9 end
    g.env.C_Container.GetContainerItemInfo = function() return { stackCount = "lots", itemID = -4, hyperlink = 7 } end
    g:slash("/orvane")
    T.clean(g)
    for _, bag in pairs(g:character(CAEL).bags) do T.ok(bag.size <= 100, "size bounded") end
    g.env.C_Container.GetContainerNumSlots = function() return 0 / 0 end
    g:slash("/orvane")
    T.clean(g)
end)

T.case("events fired with odd arguments or out of order", function()
    local g = login(F.caelindra())
    g:fire("ADDON_LOADED", nil)
    g:fire("BANKFRAME_CLOSED")
    g:fire("AUCTION_HOUSE_CLOSED")
    g:fire("AUCTION_ITEM_LIST_UPDATE")
    g:fire("TRADE_SKILL_UPDATE")
    g:fire("CRAFT_UPDATE")
    g:fire("PLAYER_LOGOUT")
    g:fire("PLAYER_LOGIN")
    g:settle(10)
    T.clean(g)
end)

-- Saved data in every shape the file could be found in ----------------------------------

local GOOD_OTHER = '["Dornak-Nightslayer"] = { name = "Dornak", realm = "Nightslayer", money = 42 }'
local HOSTILE = {
    { "no file", nil },
    { "empty file", "" },
    { "not Lua", "VelmoraDB = { characters = {" },
    { "a number", "VelmoraDB = 5" },
    { "a string", "VelmoraDB = 'corrupt'" },
    { "a boolean", "VelmoraDB = true" },
    { "characters not a table", "VelmoraDB = { characters = 'x', lastSync = 'yesterday', addonVersion = 12 }" },
    { "character entries of every type",
        "VelmoraDB = { characters = { [1] = {}, [true] = {}, ['X-Y'] = 5, ['Caelindra-Dreamscythe'] = 'garbage', "
            .. GOOD_OTHER .. " } }", true },
    { "sections of the wrong types",
        "VelmoraDB = { characters = { ['Caelindra-Dreamscythe'] = { bags = 'x', bank = 5, bankLastUpdate = 'x', "
            .. "equipment = true, professions = 1, cooldowns = 'x', guild = 7, spec = 'x', combatStats = 3, "
            .. "money = {}, level = 'seventy' }, " .. GOOD_OTHER .. " } }", true },
    { "broken cooldown entries",
        "VelmoraDB = { characters = { ['Caelindra-Dreamscythe'] = { cooldowns = { Transmute = 'x', "
            .. "Bad = { spellId = 'abc' }, [4] = { spellId = 1 }, Good = { spellId = 26751, readyAt = 1768100000 }, "
            .. "Odd = { spellId = 31373, readyAt = 'soon' } } } } }" },
    { "broken bank and bags",
        "VelmoraDB = { characters = { ['Caelindra-Dreamscythe'] = { bankLastUpdate = 5, "
            .. "bank = { [-1] = 'x', [5] = { items = 'y' }, [6] = { size = 'z', items = { [1] = 'q' } } }, "
            .. "bags = { [0] = { items = { 1, 2, 3 } } } } } }" },
    { "ahPrices not a table", "VelmoraDB = { ahPrices = 'x' }" },
    { "ahPrices without items", "VelmoraDB = { ahPrices = { realm = 'Dreamscythe', faction = 'Alliance' } }" },
    { "ahPrices with broken items",
        "VelmoraDB = { ahPrices = { realm = 'Dreamscythe', faction = 'Alliance', scanTime = 'x', items = { "
            .. "[1] = 'x', [2] = { price = 'abc', history = 'x' }, ['abc'] = {}, [3] = { price = 5, history = 'x' }, "
            .. "[21884] = { price = 100, name = 5, category = {}, history = { ['2026-01-09'] = 'x', [5] = 3, "
            .. "['2026-01-08'] = 90, ['yesterday'] = 4 } }, "
            .. "[24272] = { price = 1700000, name = 'Shadowcloth', category = 'Trade Goods', lastUpdate = 1767900000, "
            .. "history = { ['2026-01-08'] = 1700000 } } } } }" },
    { "deep nesting", "VelmoraDB = { characters = { ['Caelindra-Dreamscythe'] = { spec = { trees = { { { { {} } } } } } } } }" },
}

for _, h in ipairs(HOSTILE) do
    T.case("saved data: " .. h[1], function()
        local fx = F.caelindra()
        fx.auction.auctions = F.market(0)
        local g = login(fx, h[2])
        g:openTradeSkill("Tailoring")
        g:closeTradeSkill()
        g:openBank()
        g:settle(10)
        g:closeBank()
        g:openAH()
        g:settle(900)
        g:closeAH()
        g:slash("/orvane")
        local text = g:logout()
        T.clean(g)
        local db = H.loadSaved(text)
        T.ok(type(db) == "table", "the saved file loads")
        local c = db.characters[CAEL]
        T.ok(type(c) == "table", "character recorded")
        T.eq(c.level, 70, "level")
        T.eq(c.money, 45873219, "money")
        T.ok(type(c.bags) == "table" and type(c.bags[0]) == "table", "bags")
        T.ok(type(c.bank) == "table" and type(c.bank[-1]) == "table", "bank")
        T.ok(type(c.cooldowns) == "table", "cooldowns")
        for k, e in pairs(c.cooldowns) do
            T.ok(type(k) == "string" and type(e) == "table" and type(e.spellId) == "number"
                and type(e.readyAt) == "number" and type(e.remaining) == "number" and type(e.ready) == "boolean",
                "cooldown " .. tostring(k))
        end
        T.eq(type(db.lastSync), "number", "lastSync")
        T.eq(db.addonVersion, "1.0.0", "addonVersion")
        T.ok(type(db.ahPrices) == "table" and type(db.ahPrices.items[21884]) == "table", "prices")
        for id, item in pairs(db.ahPrices.items) do
            T.eq(type(id), "number", "item key")
            T.eq(type(item.price), "number", "price of " .. id)
            for day, price in pairs(item.history) do
                T.ok(type(day) == "string" and day:match("^%d%d%d%d%-%d%d%-%d%d$") and type(price) == "number",
                    "history of " .. id)
            end
        end
        if h[3] then
            T.eq(db.characters["Dornak-Nightslayer"], { name = "Dornak", realm = "Nightslayer", money = 42 },
                "another character survives")
        end
    end)
end

T.case("saved data: broken cooldowns are cleaned, valid ones refreshed", function()
    local g = login(F.caelindra(), HOSTILE[10][2])
    g:slash("/orvane")
    T.clean(g)
    local cds = g:character(CAEL).cooldowns
    T.eq(cds.Transmute, nil, "garbage entry")
    T.eq(cds.Bad, nil, "entry without a spell")
    T.eq(cds.Good.spellId, 26751, "valid entry kept")
    T.eq(cds.Good.readyAt, 1768100000, "valid entry readyAt")
    T.eq(cds.Odd.spellId, 31373, "entry with a bad time")
end)

T.case("saved data: the old Shadowcloth price survives a scan that misses it", function()
    local fx = F.caelindra()
    fx.auction.auctions = F.market(0, { skip = { [24272] = true } })
    local g = login(fx, HOSTILE[14][2])
    g:openAH()
    g:settle(900)
    T.clean(g)
    local items = g:db().ahPrices.items
    T.eq(items[24272].price, 1700000, "kept")
    T.eq(items[2], nil, "broken entry dropped")
    T.eq(items[3], nil, "entry without history dropped")
end)

T.run("test_resilience")
