-- Professions: skill levels, and the crafts whose cooldowns players plan around.
local _, ns = ...

local type, pairs, ipairs = type, pairs, ipairs
local floor = math.floor

local MAX_LINES = 300 -- skill and recipe lists are far shorter; guards a broken count

-- Icon names of the professions (English client names).
local PROFESSION_ICONS = {
    ["Alchemy"] = "trade_alchemy",
    ["Blacksmithing"] = "trade_blacksmithing",
    ["Enchanting"] = "trade_engraving",
    ["Engineering"] = "trade_engineering",
    ["Herbalism"] = "trade_herbalism",
    ["Jewelcrafting"] = "inv_misc_gem_02",
    ["Leatherworking"] = "trade_leatherworking",
    ["Mining"] = "trade_mining",
    ["Skinning"] = "inv_misc_pelt_wolf_01",
    ["Tailoring"] = "trade_tailoring",
    ["Cooking"] = "inv_misc_food_15",
    ["First Aid"] = "spell_holy_sealofsacrifice",
    ["Fishing"] = "trade_fishing",
}

local function normalizeHeader(name)
    if type(name) ~= "string" then return nil end
    return (name:gsub("[:%s]+$", ""):lower())
end

-- Headers of the skill frame that hold professions; the client's own strings
-- first so other languages work too.
local function professionHeaders()
    local set = { ["professions"] = true, ["secondary skills"] = true }
    for _, g in ipairs({ "TRADE_SKILLS", "SECONDARY_SKILLS" }) do
        local h = normalizeHeader(_G[g])
        if h and h ~= "" then set[h] = true end
    end
    return set
end

ns.RegisterSection({
    key = "professions",
    build = function(old)
        local numLines = ns.Api("GetNumSkillLines")
        local lineInfo = ns.Api("GetSkillLineInfo")
        if not numLines or not lineInfo then return nil end
        local n = ns.Int(numLines()) or 0
        -- Skill lines arrive a moment after login; an empty list is not "no skills".
        if n <= 0 then return nil end
        if n > MAX_LINES then n = MAX_LINES end
        local headers = professionHeaders()
        local profs, inSection, sawHeader, collapsed = {}, false, false, false
        for i = 1, n do
            local name, isHeader, isExpanded, rank, _, _, maxRank = lineInfo(i)
            if isHeader then
                inSection = headers[normalizeHeader(name) or ""] or false
                if inSection then
                    sawHeader = true
                    if not isExpanded then collapsed = true end
                end
            elseif inSection and type(name) == "string" and name ~= "" then
                profs[name] = {
                    skill = ns.Int(rank) or 0,
                    maxSkill = ns.Int(maxRank) or 0,
                    icon = PROFESSION_ICONS[name],
                }
            end
        end
        if not sawHeader then return nil end
        -- We never expand what the player collapsed; what it hides keeps its old values.
        if collapsed and type(old) == "table" then
            for name, p in pairs(old) do
                if profs[name] == nil and type(name) == "string" and type(p) == "table" then
                    profs[name] = ns.CopyTable(p)
                end
            end
        end
        return profs
    end,
})

-- Cooldowns -------------------------------------------------------------------------
-- Crafts with a cooldown in TBC. All transmutes share one cooldown, kept under
-- "Transmute" with the most valuable known transmute as its spell. Spell ids are
-- the recipe spells; item ids are what they create (a fallback when no recipe
-- link is offered).
local COOLDOWNS = {
    -- key, spell, created item, English recipe name
    { "Transmute", 29688, 23571, "Transmute: Primal Might" },
    { "Transmute", 32765, 25867, "Transmute: Earthstorm Diamond" },
    { "Transmute", 32766, 25868, "Transmute: Skyfire Diamond" },
    { "Transmute", 28566, nil, "Transmute: Primal Air to Fire" },
    { "Transmute", 28567, nil, "Transmute: Primal Earth to Water" },
    { "Transmute", 28568, nil, "Transmute: Primal Fire to Earth" },
    { "Transmute", 28569, nil, "Transmute: Primal Water to Air" },
    { "Transmute", 28580, nil, "Transmute: Primal Shadow to Water" },
    { "Transmute", 28581, nil, "Transmute: Primal Water to Shadow" },
    { "Transmute", 28582, nil, "Transmute: Primal Mana to Fire" },
    { "Transmute", 28583, nil, "Transmute: Primal Fire to Mana" },
    { "Transmute", 28584, nil, "Transmute: Primal Life to Earth" },
    { "Transmute", 28585, nil, "Transmute: Primal Earth to Life" },
    { "Transmute", 17187, 12360, "Transmute: Arcanite" },
    { "Transmute", 11479, nil, "Transmute: Iron to Gold" },
    { "Transmute", 11480, nil, "Transmute: Mithril to Truesilver" },
    { "Transmute", 25146, nil, "Transmute: Elemental Fire" },
    { "Transmute", 17559, nil, "Transmute: Air to Fire" },
    { "Transmute", 17560, nil, "Transmute: Fire to Earth" },
    { "Transmute", 17561, nil, "Transmute: Earth to Water" },
    { "Transmute", 17562, nil, "Transmute: Water to Air" },
    { "Transmute", 17563, nil, "Transmute: Undeath to Water" },
    { "Transmute", 17564, nil, "Transmute: Water to Undeath" },
    { "Transmute", 17565, nil, "Transmute: Life to Earth" },
    { "Transmute", 17566, nil, "Transmute: Earth to Life" },
    { "Primal Mooncloth", 26751, 21845, "Primal Mooncloth" },
    { "Spellcloth", 31373, 24271, "Spellcloth" },
    { "Shadowcloth", 36686, 24272, "Shadowcloth" },
    { "Mooncloth", 18560, 14342, "Mooncloth" },
    { "Brilliant Glass", 47280, 35945, "Brilliant Glass" },
    { "Void Sphere", 28028, 22459, "Void Sphere" },
    { "Prismatic Sphere", 28027, 22460, "Prismatic Sphere" },
}

local bySpell, byItem, byName = {}, {}, {}
for rank, row in ipairs(COOLDOWNS) do
    local def = { key = row[1], spellId = row[2], rank = rank }
    bySpell[row[2]] = def
    if row[3] then byItem[row[3]] = def end
    byName[row[4]] = def
end
ns.COOLDOWN_SPELLS = bySpell

local function identify(recipeLink, itemLink, name)
    local spell = ns.SpellIdFromLink(recipeLink) or ns.SpellIdFromLink(itemLink)
    if spell and bySpell[spell] then return bySpell[spell] end
    local item = ns.ItemIdFromLink(itemLink)
    if item and byItem[item] then return byItem[item] end
    if type(name) == "string" then return byName[name] end
    return nil
end

-- Seconds left on a spell's cooldown per GetSpellCooldown, or nil when unknown.
local function spellRemaining(spellId)
    local getCooldown = ns.Api("GetSpellCooldown")
    local now = ns.GameTime()
    if not getCooldown or not now then return nil end
    local start, duration = getCooldown(spellId)
    start, duration = ns.Num(start), ns.Num(duration)
    if not start or not duration then return nil end
    -- 1.5 s and less is the global cooldown, not the craft's.
    if start <= 0 or duration <= 1.5 then return 0 end
    local left = start + duration - now
    if left < 0 then left = 0 end
    return left
end

local function entry(spellId, remaining, now)
    remaining = floor((ns.Num(remaining) or 0) + 0.5)
    if remaining < 0 then remaining = 0 end
    return { spellId = spellId, readyAt = now + remaining, remaining = remaining, ready = remaining == 0 }
end

-- A cooldown never ends early, so the longer of the stored and the reported
-- remaining time is the true one.
local function refresh(old, now)
    local spellId = ns.Int(old.spellId)
    if not spellId or spellId <= 0 then return nil end
    local remaining = 0
    local readyAt = ns.Num(old.readyAt)
    if readyAt and readyAt > now then remaining = readyAt - now end
    local reported = spellRemaining(spellId)
    if reported and reported > remaining then remaining = reported end
    return entry(spellId, remaining, now)
end

ns.RegisterSection({
    key = "cooldowns",
    build = function(old, ctx)
        local cds = {}
        if type(old) == "table" then
            for key, e in pairs(old) do
                if type(key) == "string" and type(e) == "table" then
                    cds[key] = refresh(e, ctx.now)
                end
            end
        end
        return cds
    end,
})

-- Which crafts a character knows shows only in its trade skill (or, for
-- enchanting in this client, craft) window.
local function scanRecipes(api)
    local n = ns.Int(api.count()) or 0
    if n <= 0 then return nil end
    if n > MAX_LINES then n = MAX_LINES end
    local found = {}
    for i = 1, n do
        local name, kind = api.info(i)
        if kind ~= "header" and kind ~= "subheader" and type(name) == "string" then
            local recipeLink = api.recipeLink and api.recipeLink(i)
            local itemLink = api.itemLink and api.itemLink(i)
            local def = identify(recipeLink, itemLink, name)
            if def then
                local left = api.cooldown and ns.Num(api.cooldown(i)) or 0
                local cur = found[def.key]
                if not cur then
                    found[def.key] = { def = def, remaining = left }
                else
                    if def.rank < cur.def.rank then cur.def = def end
                    if left > cur.remaining then cur.remaining = left end
                end
            end
        end
    end
    return found
end

local TRADE_API = {
    count = "GetNumTradeSkills", info = "GetTradeSkillInfo", recipeLink = "GetTradeSkillRecipeLink",
    itemLink = "GetTradeSkillItemLink", cooldown = "GetTradeSkillCooldown",
}
local CRAFT_API = {
    count = "GetNumCrafts", info = "GetCraftInfo", recipeLink = "GetCraftRecipeLink",
    itemLink = "GetCraftItemLink", cooldown = "GetCraftCooldown",
}

function ns.ScanCooldownWindow(names)
    local api = {}
    for k, fname in pairs(names) do api[k] = ns.Api(fname) end
    if not api.count or not api.info then return end
    local char = ns.CurrentCharacter()
    if not char then return end
    local found = scanRecipes(api)
    if not found or next(found) == nil then return end
    local now = ns.Now()
    local cds = {}
    if type(char.cooldowns) == "table" then
        for key, e in pairs(char.cooldowns) do
            if type(key) == "string" and type(e) == "table" then cds[key] = ns.CopyTable(e) end
        end
    end
    for key, f in pairs(found) do
        local old = cds[key]
        local remaining = f.remaining
        -- Keep a longer stored wait (the window reports 0 while it is still loading).
        if old and ns.Num(old.readyAt) and old.readyAt - now > remaining then
            remaining = old.readyAt - now
        end
        cds[key] = entry(f.def.spellId, remaining, now)
    end
    char.cooldowns = cds
end

local function onTradeWindow()
    local ok, err = pcall(ns.ScanCooldownWindow, TRADE_API)
    if not ok then ns.NoteError("tradeskill", err) end
    ns.RecordSoon()
end

local function onCraftWindow()
    local ok, err = pcall(ns.ScanCooldownWindow, CRAFT_API)
    if not ok then ns.NoteError("craft", err) end
    ns.RecordSoon()
end

ns.On("TRADE_SKILL_SHOW", onTradeWindow)
ns.On("TRADE_SKILL_UPDATE", onTradeWindow)
ns.On("CRAFT_SHOW", onCraftWindow)
ns.On("CRAFT_UPDATE", onCraftWindow)
