-- What the add-on records about a character: identity, money, guild, gear,
-- bags, bank, professions, craft cooldowns, talents and the character sheet.
local dir = (arg and arg[0] or ""):match("^(.*)[/\\]") or "."
local H = dofile(dir .. "/harness.lua")
local F = dofile(dir .. "/fixtures.lua")
local T = dofile(dir .. "/testlib.lua")

local CAEL = "Caelindra-Dreamscythe"
local MIRELLE = "Mirelle-Dreamscythe"

local function login(fx, saved)
    local g = H.new(fx):load(saved)
    g:settle(10)
    return g
end

-- What a container of the fixture should look like once recorded.
local function expectedContainer(fx, c)
    local items = {}
    for slot, it in pairs(c.items) do
        local info = fx.items[it.id]
        items[slot] = {
            id = it.id, count = it.count, name = info.name,
            link = H.itemLink(it.id, info.name, info.quality),
        }
    end
    return { size = c.size, items = items }
end

local function expectedContainers(fx, set)
    local out = {}
    for id, c in pairs(set) do out[id] = expectedContainer(fx, c) end
    return out
end

local function occupied(set)
    local n = 0
    for _, c in pairs(set) do for _ in pairs(c.items) do n = n + 1 end end
    return n
end

T.case("identity, level, money and guild of a level-70 paladin", function()
    local fx = F.caelindra()
    local g = login(fx)
    T.clean(g)
    local c = g:character(CAEL)
    T.ok(c, "character recorded under Name-Realm")
    local fields = {
        name = "Caelindra", realm = "Dreamscythe", class = "Paladin", race = "Human",
        faction = "Alliance", level = 70, money = 45873219,
    }
    for k, v in pairs(fields) do T.eq(c[k], v, k) end
    T.eq(c.guild, { name = "Lightbound Vanguard", rank = "Officer", rankIndex = 1 }, "guild")
    T.ok(c.lastUpdate >= F.CLOCK and c.lastUpdate <= math.floor(g.now), "lastUpdate is the recording time")
    T.eq(g:db().lastSync, c.lastUpdate, "lastSync")
    T.eq(g:db().addonVersion, "1.0.0", "addonVersion")
end)

T.case("all nineteen equipment slots, each with id, link and name", function()
    local fx = F.caelindra()
    local g = login(fx)
    local eq = g:character(CAEL).equipment
    local n = 0
    for slot = 1, 19 do
        local id = fx.equipment[slot]
        local info = fx.items[id]
        T.eq(eq[slot], { id = id, name = info.name, link = H.itemLink(id, info.name, info.quality) },
            "slot " .. slot)
        n = n + 1
    end
    T.eq(n, 19, "slots")
end)

T.case("empty equipment slots are left out", function()
    local g = login(F.mirelle())
    local eq = g:character(MIRELLE).equipment
    T.eq(eq[14], nil, "second trinket")
    T.eq(eq[19], nil, "tabard")
    local n = 0
    for _ in pairs(eq) do n = n + 1 end
    T.eq(n, 17, "equipped items")
end)

T.case("every carried bag with its size and items", function()
    local fx = F.caelindra()
    local g = login(fx)
    local c = g:character(CAEL)
    T.eq(c.bags, expectedContainers(fx, fx.bags), "bags")
    T.eq(c.bank, nil, "bank before any visit")
    T.eq(c.bankLastUpdate, nil, "bankLastUpdate before any visit")
end)

T.case("a bag slot without a bag is not a container", function()
    local fx = F.caelindra()
    fx.bags[4] = nil
    local g = login(fx)
    T.eq(g:character(CAEL).bags[4], nil, "bag 4")
    T.ok(g:character(CAEL).bags[3], "bag 3")
end)

T.case("an item the client has not cached takes its name from the link", function()
    local fx = F.caelindra()
    local g = login(fx)
    -- Fel Lotus is not cached in the fixture; it sits in bag 2, slot 11.
    T.eq(g:character(CAEL).bags[2].items[11].name, "Fel Lotus", "name")
    T.eq(g:character(CAEL).bags[2].items[11].id, 22794, "id")
end)

T.case("bank recorded while open, main bank and bank bags", function()
    local fx = F.caelindra()
    local g = login(fx)
    g:openBank()
    g:settle(10)
    local c = g:character(CAEL)
    T.eq(c.bank, expectedContainers(fx, fx.bank), "bank")
    T.ok(c.bankLastUpdate and c.bankLastUpdate >= F.CLOCK, "bankLastUpdate")
    for b = 8, 11 do T.eq(c.bank[b], nil, "unbought bank bag " .. b) end

    -- Moving things while the bank is open is recorded too.
    g.fx.bank[-1].items[1].count = 7
    g:fire("PLAYERBANKSLOTS_CHANGED", 1)
    g:settle(10)
    T.eq(g:character(CAEL).bank[-1].items[1].count, 7, "after PLAYERBANKSLOTS_CHANGED")
    g.fx.bank[5].items[1].count = 1
    g:fire("BAG_UPDATE", 5)
    g:settle(10)
    T.eq(g:character(CAEL).bank[5].items[1].count, 1, "after BAG_UPDATE of a bank bag")
    g:closeBank()
    g:settle(10)
    T.clean(g)
end)

T.case("after the bank closes its last reading stays", function()
    for _, variant in ipairs({ "reads at close", "gone at close", "sizes without items" }) do
        local fx = F.caelindra()
        fx.bankReadsAfterClose = variant == "reads at close"
        fx.closedBankSizes = variant == "sizes without items" and "keep" or "zero"
        local g = login(fx)
        g:openBank()
        g:settle(10)
        local seen = H.deepcopy(g:character(CAEL).bank)
        local seenAt = g:character(CAEL).bankLastUpdate
        g:advance(5)
        g:closeBank()
        g:settle(10)
        -- Bank contents cannot change while closed; later recordings keep them.
        g.fx.player.money = 1
        g:fire("PLAYER_MONEY")
        g:settle(10)
        local c = g:character(CAEL)
        T.eq(c.bank, seen, variant .. ": bank")
        if variant == "reads at close" then
            T.ok(c.bankLastUpdate > seenAt, variant .. ": read once more at close")
        else
            T.eq(c.bankLastUpdate, seenAt, variant .. ": bankLastUpdate")
        end
        T.clean(g, variant)
    end
end)

T.case("professions and secondary skills only, with icon names", function()
    local g = login(F.caelindra())
    T.eq(g:character(CAEL).professions, {
        Alchemy = { skill = 375, maxSkill = 375, icon = "trade_alchemy" },
        Tailoring = { skill = 375, maxSkill = 375, icon = "trade_tailoring" },
        Cooking = { skill = 325, maxSkill = 375, icon = "inv_misc_food_15" },
        ["First Aid"] = { skill = 375, maxSkill = 375, icon = "spell_holy_sealofsacrifice" },
        Fishing = { skill = 150, maxSkill = 225, icon = "trade_fishing" },
    }, "professions")
end)

T.case("a skill without a known icon is recorded without one", function()
    local fx = F.caelindra()
    table.insert(fx.skills, 12, { name = "Riding", rank = 225, max = 300 })
    local g = login(fx)
    T.eq(g:character(CAEL).professions.Riding, { skill = 225, maxSkill = 300 }, "Riding")
end)

T.case("a collapsed header keeps what it hides", function()
    local fx = F.caelindra()
    local g = login(fx)
    for _, s in ipairs(g.fx.skills) do
        if s.name == "Secondary Skills" then s.expanded = false end
        if s.name == "Alchemy" then s.rank = 370 end
        if s.name == "Cooking" then s.rank = 1 end
    end
    g:fire("SKILL_LINES_CHANGED")
    g:settle(10)
    local p = g:character(CAEL).professions
    T.eq(p.Alchemy.skill, 370, "visible skill updated")
    T.eq(p.Cooking.skill, 325, "hidden skill kept")
    T.eq(p.Fishing.skill, 150, "hidden skill kept")
    T.clean(g)
end)

T.case("no cooldowns are known before a trade skill window was opened", function()
    local g = login(F.caelindra())
    T.eq(g:character(CAEL).cooldowns, {}, "cooldowns")
end)

T.case("craft cooldowns learned from the trade skill windows", function()
    local g = login(F.caelindra())
    g:openTradeSkill("Alchemy")
    g:closeTradeSkill()
    g:openTradeSkill("Tailoring")
    g:closeTradeSkill()
    g:settle(10)
    local c = g:character(CAEL)
    local now = math.floor(g.now)
    local function cd(key, spellId, readyAt)
        local e = c.cooldowns[key]
        T.ok(e, key .. " recorded")
        local remaining = readyAt > now and readyAt - now or 0
        T.eq(e.spellId, spellId, key .. " spellId")
        T.ok(math.abs(e.remaining - remaining) <= 1, key .. " remaining " .. e.remaining .. " ~ " .. remaining)
        T.ok(math.abs(e.readyAt - math.max(readyAt, c.lastUpdate)) <= 1, key .. " readyAt")
        T.eq(e.ready, remaining == 0, key .. " ready")
    end
    -- All transmutes share one cooldown, named after the most valuable one known.
    cd("Transmute", 29688, F.CLOCK + 22800)
    cd("Primal Mooncloth", 26751, F.CLOCK + 183600)
    cd("Spellcloth", 31373, 0)
    cd("Mooncloth", 18560, 0)
    local n = 0
    for _ in pairs(c.cooldowns) do n = n + 1 end
    T.eq(n, 4, "cooldowns")
    T.clean(g)
end)

T.case("known cooldowns refresh at every recording", function()
    local g = login(F.caelindra())
    g:openTradeSkill("Alchemy")
    g:openTradeSkill("Tailoring")
    g:closeTradeSkill()
    g:settle(10)
    -- Seven hours later the transmute is ready again, without opening a window.
    g.now = g.now + 7 * 3600
    g.gameTime = g.gameTime + 7 * 3600
    -- Meanwhile Spellcloth was made: only GetSpellCooldown knows.
    local spellcloth = g.fx.tradeSkills.Tailoring.recipes[6]
    T.eq(spellcloth.spellId, 31373, "fixture recipe")
    spellcloth.readyAt = g.now + 331200
    g:fire("PLAYER_MONEY")
    g:settle(10)
    local c = g:character(CAEL)
    T.eq(c.cooldowns.Transmute.ready, true, "transmute ready")
    T.eq(c.cooldowns.Transmute.remaining, 0, "transmute remaining")
    T.eq(c.cooldowns.Spellcloth.ready, false, "spellcloth on cooldown")
    T.ok(math.abs(c.cooldowns.Spellcloth.remaining - 331200) <= 2, "spellcloth remaining")
    local left = F.CLOCK + 183600 - c.lastUpdate
    T.ok(math.abs(c.cooldowns["Primal Mooncloth"].remaining - left) <= 1, "mooncloth remaining")
    T.ok(left < 183600 - 7 * 3600, "seven hours passed")
    T.clean(g)
end)

T.case("the transmute cooldown names the best transmute known", function()
    local fx = F.caelindra()
    local recipes = fx.tradeSkills.Alchemy.recipes
    for i = #recipes, 1, -1 do
        if recipes[i].spellId and recipes[i].spellId ~= 17187 then table.remove(recipes, i) end
    end
    local g = login(fx)
    g:openTradeSkill("Alchemy")
    g:settle(10)
    T.eq(g:character(CAEL).cooldowns.Transmute.spellId, 17187, "Arcanite only")
end)

T.case("a recipe is recognised without a recipe link, by what it makes", function()
    local fx = F.caelindra()
    local g = login(fx)
    g:remove("GetTradeSkillRecipeLink")
    g:openTradeSkill("Tailoring")
    g:settle(10)
    T.eq(g:character(CAEL).cooldowns["Primal Mooncloth"].spellId, 26751, "by created item")
    T.clean(g)
end)

T.case("enchanting cooldowns come from the craft window", function()
    local fx = F.mirelle()
    table.insert(fx.crafts.Enchanting.recipes, { name = "Void Sphere", spellId = 28028, cooldown = 86400, duration = 172800 })
    table.insert(fx.crafts.Enchanting.recipes, { name = "Prismatic Sphere", spellId = 28027 })
    local g = login(fx)
    g:openCraft("Enchanting")
    g:settle(10)
    local cds = g:character(MIRELLE).cooldowns
    T.eq(cds["Void Sphere"].spellId, 28028, "void sphere")
    T.eq(cds["Void Sphere"].ready, false, "void sphere cooling down")
    T.eq(cds["Prismatic Sphere"].ready, true, "prismatic sphere ready")
    T.clean(g)
end)

T.case("talent trees in the newer return order (numeric icons left out)", function()
    local g = login(F.caelindra())
    T.eq(g:character(CAEL).spec, {
        activeSpec = 1, totalPoints = 61, primaryTree = 1, primaryTreeName = "Holy",
        trees = {
            { name = "Holy", points = 41 },
            { name = "Protection", points = 20 },
            { name = "Retribution", points = 0 },
        },
    }, "talents")
end)

T.case("talent trees in the older return order, with icon names", function()
    local g = login(F.mirelle())
    T.eq(g:character(MIRELLE).spec, {
        activeSpec = 1, totalPoints = 53, primaryTree = 3, primaryTreeName = "Frost",
        trees = {
            { name = "Arcane", points = 10, icon = "spell_holy_magicalsentry" },
            { name = "Fire", points = 0, icon = "spell_fire_firebolt02" },
            { name = "Frost", points = 43, icon = "spell_frost_frostbolt02" },
        },
    }, "talents")
end)

T.case("no talent points spent: no primary tree", function()
    local fx = F.mirelle()
    for _, t in ipairs(fx.talents.tabs) do t.points = 0 end
    local g = login(fx)
    local s = g:character(MIRELLE).spec
    T.eq(s.totalPoints, 0, "totalPoints")
    T.eq(s.primaryTree, nil, "primaryTree")
    T.eq(s.primaryTreeName, nil, "primaryTreeName")
end)

T.case("talent points spent are recorded when they change", function()
    local g = login(F.mirelle())
    g.fx.talents.tabs[2].points = 1
    g:fire("CHARACTER_POINTS_CHANGED", -1)
    g:settle(10)
    T.eq(g:character(MIRELLE).spec.totalPoints, 54, "after spending a point")
end)

T.case("the character sheet: all twenty-eight numbers", function()
    local g = login(F.caelindra())
    local expected = {
        bonusHealing = 1465, bonusDamage = 489, spellCritRating = 137, spellCritPercent = 21.37,
        spellHitRating = 12, spellHasteRating = 45, mp5 = 30.1, mp5NotCasting = 46.75, attackPower = 490,
        meleeHitRating = 0, meleeCritRating = 14, meleeCritPercent = 8.43, meleeHasteRating = 0,
        expertiseRating = 0, rangedAttackPower = 0, armor = 9850, defenseRating = 0, dodgeRating = 0,
        parryRating = 0, blockRating = 0, resilience = 0, strength = 126, agility = 72, stamina = 390,
        intellect = 478, spirit = 148, health = 7430, mana = 9815,
    }
    local stats = g:character(CAEL).combatStats
    for key, v in pairs(expected) do
        T.ok(math.abs(stats[key] - v) < 1e-9, key .. " = " .. tostring(stats[key]) .. ", expected " .. v)
    end
    local n = 0
    for _ in pairs(stats) do n = n + 1 end
    T.eq(n, 28, "keys")
end)

T.case("a mage with no guild and no bank visit", function()
    local g = login(F.mirelle())
    g:slash("/orvane")
    local text = g:logout()
    local c = H.loadSaved(text).characters[MIRELLE]
    T.eq(c.guild, nil, "guild")
    T.eq(c.bank, nil, "bank")
    T.eq(c.bankLastUpdate, nil, "bankLastUpdate")
    T.eq(c.cooldowns, {}, "cooldowns")
    T.eq(c.level, 62, "level")
    T.eq(c.class, "Mage", "class")
    T.eq(c.race, "Gnome", "race")
    T.clean(g)
end)

T.case("leaving a guild removes it; a guild still loading keeps it", function()
    local fx = F.caelindra()
    local g = login(fx)
    g.fx.guildInfoPending = true
    g:fire("PLAYER_GUILD_UPDATE")
    g:settle(10)
    T.eq(g:character(CAEL).guild.name, "Lightbound Vanguard", "while loading")
    g.fx.guildInfoPending = nil
    g.fx.guild = nil
    g:fire("PLAYER_GUILD_UPDATE")
    g:settle(10)
    T.eq(g:character(CAEL).guild, nil, "after leaving")
    T.clean(g)
end)

T.case("events record after a second of quiet, bursts at least every five seconds", function()
    local g = login(F.caelindra())
    g.fx.player.money = 100
    g:fire("PLAYER_MONEY")
    g:advance(0.5)
    T.eq(g:character(CAEL).money, 45873219, "not yet after 0.5 s")
    g:advance(0.7)
    T.eq(g:character(CAEL).money, 100, "recorded after 1.2 s")
    -- A bag update every half second never leaves a quiet second.
    g.fx.player.money = 200
    for _ = 1, 12 do
        g:fire("BAG_UPDATE", 0)
        g:advance(0.5)
    end
    T.eq(g:character(CAEL).money, 200, "recorded during a burst")
    T.clean(g)
end)

T.case("level and money changes are recorded", function()
    local g = login(F.mirelle())
    g.fx.player.level = 63
    g:fire("PLAYER_LEVEL_UP", 63)
    g.fx.player.money = 2400000
    g:fire("PLAYER_MONEY")
    g:settle(10)
    T.eq(g:character(MIRELLE).level, 63, "level")
    T.eq(g:character(MIRELLE).money, 2400000, "money")
end)

T.case("gear changes are recorded", function()
    local g = login(F.caelindra())
    g.fx.equipment[16] = 29175
    g:fire("PLAYER_EQUIPMENT_CHANGED", 16, false)
    g:settle(10)
    T.eq(g:character(CAEL).equipment[16].name, "Gavel of Pure Light", "main hand")
end)

T.case("gear that reads as all empty does not replace recorded gear", function()
    local g = login(F.caelindra())
    local before = H.deepcopy(g:character(CAEL).equipment)
    g.fx.equipment = {}
    g:fire("PLAYER_EQUIPMENT_CHANGED", 1, true)
    g:settle(10)
    T.eq(g:character(CAEL).equipment, before, "equipment")
    T.clean(g)
end)

T.case("logging out records at once", function()
    local g = login(F.caelindra())
    g.fx.player.money = 777
    g:fire("PLAYER_MONEY")
    local saved = H.loadSaved(g:logout())
    T.eq(saved.characters[CAEL].money, 777, "money in the saved file")
    T.clean(g)
end)

T.case("a character still loading (Unknown) is not recorded", function()
    local fx = F.caelindra()
    fx.player.name = "Unknown"
    local g = login(fx)
    T.eq(next(g:db().characters), nil, "no character")
    g.fx.player.name = "Caelindra"
    g:slash("/orvane")
    T.ok(g:character(CAEL), "recorded once known")
    T.clean(g)
end)

T.case("/orvane records now and reports what it recorded", function()
    local fx = F.caelindra()
    local g = login(fx)
    g.fx.player.money = 5
    g:slash("/orvane")
    T.eq(g:character(CAEL).money, 5, "recorded at once")
    T.eq(g:lastChat(), ("Velmora: recorded %s (%d items in bags, bank not visited yet, 19 equipped). "
        .. "Type /reload to save it for the Velmora app."):format(CAEL, occupied(fx.bags)), "message")
    g:openBank()
    g:settle(10)
    g:closeBank()
    g:slash("/orvane")
    T.eq(g:lastChat(), ("Velmora: recorded %s (%d items in bags, %d in bank, 19 equipped). "
        .. "Type /reload to save it for the Velmora app."):format(CAEL, occupied(fx.bags), occupied(fx.bank)),
        "message after a bank visit")
    T.clean(g)
end)

T.case("/orvane help and unknown options print the usage", function()
    local g = login(F.caelindra())
    local before = #g.chat
    g:slash("/orvane help")
    T.ok(#g.chat > before, "help printed")
    T.contains(g:chatText(), "/orvane help", "usage")
    local last = g:character(CAEL).lastUpdate
    g:advance(3)
    before = #g.chat
    g:slash("/ORVANE frobnicate")
    T.contains(table.concat(g.chat, "\n", before + 1), "unknown option", "unknown option")
    T.eq(g:character(CAEL).lastUpdate, last, "help records nothing")
    T.clean(g)
end)

T.case("/orvane debug lists what went wrong", function()
    local g = login(F.caelindra())
    g:slash("/orvane debug")
    T.contains(g:lastChat(), "no problems", "nothing wrong yet")
    g:breakApi("GetNumTalentTabs")
    g:slash("/orvane")
    g:slash("/orvane debug")
    T.contains(g:chatText(), "simulated failure in GetNumTalentTabs", "the failure")
    T.clean(g)
end)

T.case("the add-on creates no globals besides its saved table and slash command", function()
    local g = login(F.caelindra())
    T.eq(g:newGlobals(), { "SLASH_ORVANE1", "VelmoraDB" }, "new globals")
    local keys = {}
    for k in pairs(g.env.SlashCmdList) do keys[#keys + 1] = k end
    T.eq(keys, { "ORVANE" }, "slash commands")
    T.eq(g.env.SLASH_ORVANE1, "/orvane", "command text")
end)

T.case("the version constant matches the .toc", function()
    local toc = H.parseToc(H.ADDON_DIR .. "/VelmoraCompanion.toc")
    T.eq(toc.meta.Interface, "20505", "Interface")
    T.eq(toc.meta.Title, "Velmora Companion", "Title")
    T.eq(toc.meta.SavedVariables, "VelmoraDB", "SavedVariables")
    local g = H.new(F.caelindra())
    g:remove("GetAddOnMetadata")
    g:remove("C_AddOns.GetAddOnMetadata")
    g:load(nil)
    g:settle(10)
    T.eq(g.ns.VERSION, toc.meta.Version, "ns.VERSION")
    T.eq(g:db().addonVersion, toc.meta.Version, "addonVersion without metadata functions")
end)

T.case("bags read the same through C_Container and the legacy functions", function()
    local results = {}
    for _, mode in ipairs({ "both", "modern", "legacy" }) do
        local fx = F.caelindra()
        fx.containerApi = mode
        local g = login(fx)
        g:openBank()
        g:settle(10)
        T.clean(g, mode)
        results[mode] = { bags = g:character(CAEL).bags, bank = g:character(CAEL).bank }
    end
    T.eq(results.modern, results.both, "C_Container only")
    T.eq(results.legacy, results.both, "legacy only")
end)

T.case("other characters of the account are left as they were", function()
    local other = {
        name = "Dornak", realm = "Nightslayer", class = "Warrior", level = 70, money = 12,
        bags = { [0] = { size = 16, items = { [1] = { id = 6948, count = 1, link = "x", name = "Hearthstone" } } } },
    }
    local saved = H.serialize("VelmoraDB", { characters = { ["Dornak-Nightslayer"] = other }, lastSync = 5 })
    local g = login(F.caelindra(), saved)
    g:slash("/orvane")
    local db = H.loadSaved(g:logout())
    T.eq(db.characters["Dornak-Nightslayer"], other, "other character")
    T.ok(db.characters[CAEL], "this character")
end)

T.run("test_character")
