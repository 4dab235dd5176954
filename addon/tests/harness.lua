-- A simulated World of Warcraft (TBC Classic 2.5.x) client, just enough of it to
-- load Velmora Companion the way the game does and drive it through a session.
--
--   local H = dofile(dir .. "/harness.lua")
--   local g = H.new(fixture)        -- fake client state from a fixture table
--   g:load(savedText)               -- run the add-on, restore VelmoraDB, log in
--   g:advance(2)                    -- let 2 seconds of frames pass
--   g:slash("/orvane")
--   local text = g:logout()         -- PLAYER_LOGOUT, then the SavedVariables text
--
-- The add-on runs in its own global table (g.env), like the game's _G: only
-- the game's API is there (no os, io or require). State is read live from
-- g.fx, so a test changes the world by editing g.fx and firing the event the
-- game would fire.
local H = {}

local floor = math.floor

local HERE = debug.getinfo(1, "S").source:match("^@(.*)[/\\][^/\\]*$") or "."
H.HERE = HERE
H.ADDON_NAME = "VelmoraCompanion"
H.ADDON_DIR = HERE .. "/../" .. H.ADDON_NAME

-- Helpers ---------------------------------------------------------------------

local function deepcopy(v, seen)
    if type(v) ~= "table" then return v end
    seen = seen or {}
    if seen[v] then return seen[v] end
    local out = {}
    seen[v] = out
    for k, x in pairs(v) do out[deepcopy(k, seen)] = deepcopy(x, seen) end
    return out
end
H.deepcopy = deepcopy

local QUALITY_COLORS = {
    [0] = "ff9d9d9d", [1] = "ffffffff", [2] = "ff1eff00", [3] = "ff0070dd",
    [4] = "ffa335ee", [5] = "ffff8000", [6] = "ffe6cc80",
}

function H.itemLink(id, name, quality)
    return ("|c%s|Hitem:%d::::::::70:::::|h[%s]|h|r"):format(QUALITY_COLORS[quality or 1] or "ffffffff", id, name)
end

function H.recipeLink(spellId, name)
    return ("|cffffd000|Henchant:%d|h[%s]|h|r"):format(spellId, name)
end

-- Events the TBC client knows; registering anything else raises, as in the game.
local KNOWN_EVENTS = {
    "ADDON_LOADED", "PLAYER_LOGIN", "PLAYER_ENTERING_WORLD", "PLAYER_LOGOUT", "BAG_UPDATE",
    "PLAYER_MONEY", "PLAYER_EQUIPMENT_CHANGED", "SKILL_LINES_CHANGED", "CHARACTER_POINTS_CHANGED",
    "PLAYER_TALENT_UPDATE", "PLAYER_GUILD_UPDATE", "PLAYER_LEVEL_UP", "TRADE_SKILL_SHOW",
    "TRADE_SKILL_UPDATE", "TRADE_SKILL_CLOSE", "CRAFT_SHOW", "CRAFT_UPDATE", "CRAFT_CLOSE",
    "BANKFRAME_OPENED", "BANKFRAME_CLOSED", "PLAYERBANKSLOTS_CHANGED", "AUCTION_HOUSE_SHOW",
    "AUCTION_HOUSE_CLOSED", "AUCTION_ITEM_LIST_UPDATE", "GUILD_ROSTER_UPDATE", "UNIT_INVENTORY_CHANGED",
}

-- The .toc --------------------------------------------------------------------

function H.parseToc(path)
    local f = assert(io.open(path, "r"))
    local toc = { meta = {}, files = {} }
    for line in f:lines() do
        line = line:gsub("\r$", "")
        local key, value = line:match("^##%s*([^:]+):%s*(.-)%s*$")
        if key then
            toc.meta[key] = value
        elseif not line:match("^%s*#") and line:match("%S") then
            toc.files[#toc.files + 1] = (line:gsub("^%s+", ""):gsub("%s+$", ""):gsub("\\", "/"))
        end
    end
    f:close()
    return toc
end

-- SavedVariables text -----------------------------------------------------------

local function fmtNumber(v)
    if v ~= v then return "0/0" end
    if v == math.huge then return "1/0" end
    if v == -math.huge then return "-1/0" end
    if v == 0 then return "0" end
    if v == floor(v) and math.abs(v) < 2 ^ 53 then return ("%.0f"):format(v) end
    for p = 14, 17 do
        local s = ("%." .. p .. "g"):format(v)
        if tonumber(s) == v then return s end
    end
    return ("%.17g"):format(v)
end

local ESCAPES = { ["\n"] = "\\n", ["\r"] = "\\r", ["\t"] = "\\t", ['"'] = '\\"', ["\\"] = "\\\\" }
local function fmtString(s)
    return '"' .. s:gsub('[%c"\\]', function(c)
        return ESCAPES[c] or ("\\%03d"):format(c:byte())
    end) .. '"'
end

local function fmtKey(k)
    local t = type(k)
    if t == "string" then return "[" .. fmtString(k) .. "]" end
    if t == "number" then return "[" .. fmtNumber(k) .. "]" end
    if t == "boolean" then return "[" .. tostring(k) .. "]" end
    return nil
end

local KEY_RANK = { number = 1, string = 2, boolean = 3 }
local function keyLess(a, b)
    local ta, tb = type(a), type(b)
    if ta ~= tb then return KEY_RANK[ta] < KEY_RANK[tb] end
    if ta == "boolean" then return (not a) and b end
    return a < b
end

local WRITABLE = { string = true, number = true, boolean = true, table = true }

local function writeValue(out, v, depth, path)
    local t = type(v)
    if t == "string" then
        out[#out + 1] = fmtString(v)
    elseif t == "number" then
        out[#out + 1] = fmtNumber(v)
    elseif t == "boolean" then
        out[#out + 1] = tostring(v)
    elseif t == "table" then
        if path[v] then
            out[#out + 1] = "{}"
            return
        end
        path[v] = true
        local tabs = ("\t"):rep(depth + 1)
        out[#out + 1] = "{\n"
        local n = 0
        while v[n + 1] ~= nil do n = n + 1 end
        for i = 1, n do
            if WRITABLE[type(v[i])] then
                out[#out + 1] = tabs
                writeValue(out, v[i], depth + 1, path)
                out[#out + 1] = ", -- [" .. i .. "]\n"
            end
        end
        local keys = {}
        for k, x in pairs(v) do
            local positional = type(k) == "number" and k >= 1 and k <= n and k == floor(k)
            if not positional and KEY_RANK[type(k)] and WRITABLE[type(x)] then keys[#keys + 1] = k end
        end
        table.sort(keys, keyLess)
        for _, k in ipairs(keys) do
            out[#out + 1] = tabs .. fmtKey(k) .. " = "
            writeValue(out, v[k], depth + 1, path)
            out[#out + 1] = ",\n"
        end
        out[#out + 1] = ("\t"):rep(depth) .. "}"
        path[v] = nil
    else
        out[#out + 1] = "nil"
    end
end

-- The game's SavedVariables form: "Name = {", tab-indented "[key] = value,"
-- lines, array entries as "value, -- [n]", keys sorted for a stable file.
function H.serialize(name, value)
    local out = { name, " = " }
    writeValue(out, value, 0, {})
    out[#out + 1] = "\n"
    return table.concat(out)
end

-- Runs a SavedVariables text the way the game does; nil when it does not load.
function H.loadSaved(text, name)
    name = name or "VelmoraDB"
    if text == nil then return nil end
    local chunk = loadstring(text, "=SavedVariables")
    if not chunk then return nil end
    local sandbox = {}
    setfenv(chunk, sandbox)
    if not pcall(chunk) then return nil end
    return sandbox[name]
end

-- Distinct constants a SavedVariables chunk of this value holds (Lua 5.1 fails
-- to load a chunk with more than 262,143 of them).
function H.countLiterals(value)
    local seen, n = {}, 0
    local function add(v)
        if v ~= nil and not seen[v] then
            seen[v] = true
            n = n + 1
        end
    end
    local visited = {}
    local function walk(v)
        if type(v) == "table" then
            if visited[v] then return end
            visited[v] = true
            for k, x in pairs(v) do
                if type(k) ~= "table" then add(k) end
                walk(x)
            end
        else
            add(v)
        end
    end
    walk(value)
    return n
end

-- The game ------------------------------------------------------------------------

local Game = {}
Game.__index = Game

local function nowInt(g) return floor(g.now) end

local function itemOf(g, arg)
    local id
    if type(arg) == "number" then
        id = arg
    elseif type(arg) == "string" then
        id = tonumber(arg:match("item:(%d+)")) or tonumber(arg)
        if not id then
            for itemId, it in pairs(g.fx.items or {}) do
                if it.name == arg then id = itemId break end
            end
        end
    end
    if not id then return nil end
    return id, g.fx.items and g.fx.items[id]
end

local function linkFor(g, id)
    local it = g.fx.items and g.fx.items[id]
    if not it then return H.itemLink(id, "Item " .. id, 1) end
    return H.itemLink(id, it.name, it.quality)
end

function Game:bankReadable()
    return self.bankOpen or self.bankLingering
end

function Game:containerSize(bag)
    local c
    if bag == -1 or (bag >= 5 and bag <= 11) then
        c = self.fx.bank and self.fx.bank[bag]
        if c and not self:bankReadable() then
            return (self.fx.closedBankSizes == "keep") and c.size or 0
        end
    else
        c = self.fx.bags and self.fx.bags[bag]
    end
    return c and c.size or 0
end

function Game:containerItem(bag, slot)
    local c
    if bag == -1 or (bag >= 5 and bag <= 11) then
        if not self:bankReadable() then return nil end
        c = self.fx.bank and self.fx.bank[bag]
    else
        c = self.fx.bags and self.fx.bags[bag]
    end
    local it = c and c.items and c.items[slot]
    if not it then return nil end
    local info = self.fx.items and self.fx.items[it.id] or {}
    return {
        iconFileID = type(info.texture) == "number" and info.texture or 134400,
        stackCount = it.count or 1,
        isLocked = false,
        quality = info.quality or 1,
        isReadable = false,
        hasLoot = false,
        hyperlink = linkFor(self, it.id),
        isFiltered = false,
        hasNoValue = false,
        itemID = it.id,
        isBound = false,
    }
end

-- Visible skill lines: what is under a collapsed header is hidden.
function Game:skillLines()
    local lines, show = {}, true
    for _, s in ipairs(self.fx.skills or {}) do
        if s.header then
            lines[#lines + 1] = s
            show = s.expanded ~= false
        elseif show then
            lines[#lines + 1] = s
        end
    end
    return lines
end

function Game:recipes(kind)
    local open = kind == "trade" and self.tradeSkillOpen or self.craftOpen
    if not open then return nil end
    local book = (kind == "trade" and self.fx.tradeSkills or self.fx.crafts or {})[open]
    return book and book.recipes
end

-- Seconds left on a recipe's cooldown, 0 when ready.
function Game:recipeRemaining(r)
    if not r.readyAt then return 0 end
    local left = r.readyAt - self.now
    return left > 0 and left or 0
end

function Game:knownSpell(spellId)
    for _, kind in ipairs({ "tradeSkills", "crafts" }) do
        for _, book in pairs(self.fx[kind] or {}) do
            for _, r in ipairs(book.recipes or {}) do
                if r.spellId == spellId then return r end
            end
        end
    end
    return nil
end

function H.new(fixture)
    local g = setmetatable({}, Game)
    g.fx = deepcopy(fixture or {})
    g.now = g.fx.clock or 1768089600
    g.gameTime = g.fx.gameTime or 10000
    g.env = {}
    g.frames = {}
    g.chat = {}
    g.errors = {}
    g.calls = {}
    g.frameCalls = {}
    g.maxPerFrame = {}
    g.pending = {}
    g.queries = {}
    g.cpu = 0
    g.bankOpen = false
    g.ahOpen = false
    g.ah = { list = {}, total = 0, nextQueryAt = 0, nextGetAllAt = 0 }
    g.knownEvents = {}
    for _, e in ipairs(KNOWN_EVENTS) do g.knownEvents[e] = true end
    for _, e in ipairs(g.fx.unknownEvents or {}) do g.knownEvents[e] = nil end

    -- Fixture cooldowns are given as seconds left at the start; keep absolute times.
    for _, kind in ipairs({ "tradeSkills", "crafts" }) do
        for _, book in pairs(g.fx[kind] or {}) do
            for _, r in ipairs(book.recipes or {}) do
                if r.cooldown and r.cooldown > 0 then r.readyAt = g.now + r.cooldown end
            end
        end
    end
    g:installApi()
    return g
end

function Game:count(name)
    self.calls[name] = (self.calls[name] or 0) + 1
    self.frameCalls[name] = (self.frameCalls[name] or 0) + 1
end

-- Defines a game function that counts its calls.
function Game:def(name, fn, tbl)
    local g = self
    local wrapped = function(...)
        g:count(tbl and (tbl .. "." .. name) or name)
        return fn(...)
    end
    if tbl then
        self.env[tbl] = self.env[tbl] or {}
        self.env[tbl][name] = wrapped
    else
        self.env[name] = wrapped
    end
end

local function newFrame(g, ftype, name)
    local f = { __events = {}, __scripts = {}, __shown = true, __type = ftype }
    function f:RegisterEvent(event)
        if not g.knownEvents[event] then
            error(('Attempt to register unknown event "%s"'):format(tostring(event)), 2)
        end
        self.__events[event] = true
    end
    function f:UnregisterEvent(event) self.__events[event] = nil end
    function f:UnregisterAllEvents() self.__events = {} end
    function f:IsEventRegistered(event) return self.__events[event] == true end
    function f:SetScript(kind, fn) self.__scripts[kind] = fn end
    function f:GetScript(kind) return self.__scripts[kind] end
    function f:Show() self.__shown = true end
    function f:Hide() self.__shown = false end
    function f:IsShown() return self.__shown end
    function f:IsVisible() return self.__shown end
    g.frames[#g.frames + 1] = f
    if type(name) == "string" then g.env[name] = f end
    return f
end

function Game:installApi()
    local g, env, fx = self, self.env, self.fx

    -- The Lua the game offers.
    for _, k in ipairs({ "assert", "error", "ipairs", "next", "pairs", "pcall", "select", "tonumber",
        "tostring", "type", "unpack", "xpcall", "rawget", "rawset", "rawequal", "setmetatable",
        "getmetatable", "loadstring", "gcinfo" }) do
        env[k] = _G[k]
    end
    env.math, env.string, env.table, env.coroutine = math, string, table, coroutine
    env.strmatch, env.strsub, env.strlower, env.strupper, env.strfind = string.match, string.sub,
        string.lower, string.upper, string.find
    env.format, env.floor, env.ceil, env.min, env.max, env.abs = string.format, math.floor, math.ceil,
        math.min, math.max, math.abs
    env.tinsert, env.tremove = table.insert, table.remove
    env.wipe = function(t) for k in pairs(t) do t[k] = nil end return t end
    env._G = env

    env.time = function(t)
        if type(t) == "table" then return os.time(t) end
        return nowInt(g)
    end
    -- UTC, so runs are identical on every machine.
    env.date = function(fmt, t)
        fmt = fmt or "%c"
        if fmt:sub(1, 1) == "!" then fmt = fmt:sub(2) end
        return os.date("!" .. fmt, t or nowInt(g))
    end
    g:def("GetTime", function() return g.gameTime end)

    env.print = function(...)
        local parts = {}
        for i = 1, select("#", ...) do parts[#parts + 1] = tostring((select(i, ...))) end
        g.chat[#g.chat + 1] = table.concat(parts, " ")
    end
    env.DEFAULT_CHAT_FRAME = {
        AddMessage = function(_, msg) g.chat[#g.chat + 1] = tostring(msg) end,
    }
    env.SlashCmdList = {}

    g:def("CreateFrame", function(ftype, name) return newFrame(g, ftype, name) end)

    -- Constants
    env.BANK_CONTAINER = -1
    env.NUM_BAG_SLOTS = 4
    env.NUM_BANKBAGSLOTS = 7
    env.TRADE_SKILLS = "Professions"
    env.SECONDARY_SKILLS = "Secondary Skills"
    env.UNKNOWNOBJECT = "Unknown"
    local CR = {
        CR_WEAPON_SKILL = 1, CR_DEFENSE_SKILL = 2, CR_DODGE = 3, CR_PARRY = 4, CR_BLOCK = 5,
        CR_HIT_MELEE = 6, CR_HIT_RANGED = 7, CR_HIT_SPELL = 8, CR_CRIT_MELEE = 9, CR_CRIT_RANGED = 10,
        CR_CRIT_SPELL = 11, CR_HIT_TAKEN_MELEE = 12, CR_HIT_TAKEN_RANGED = 13, CR_HIT_TAKEN_SPELL = 14,
        CR_CRIT_TAKEN_MELEE = 15, CR_CRIT_TAKEN_RANGED = 16, CR_CRIT_TAKEN_SPELL = 17,
        CR_HASTE_MELEE = 18, CR_HASTE_RANGED = 19, CR_HASTE_SPELL = 20, CR_WEAPON_SKILL_MAINHAND = 21,
        CR_WEAPON_SKILL_OFFHAND = 22, CR_WEAPON_SKILL_RANGED = 23, CR_EXPERTISE = 24,
    }
    for k, v in pairs(CR) do env[k] = v end

    -- Add-on metadata
    local function metadata(name, field)
        if name ~= H.ADDON_NAME or not g.toc then return nil end
        return g.toc.meta[field]
    end
    g:def("GetAddOnMetadata", metadata)
    g:def("GetAddOnMetadata", metadata, "C_AddOns")

    -- Player
    local p = fx.player or {}
    g:def("UnitName", function(unit) if unit == "player" then return p.name, nil end end)
    g:def("UnitClass", function(unit) if unit == "player" then return p.class, p.classFile, p.classId end end)
    g:def("UnitRace", function(unit) if unit == "player" then return p.race, p.raceFile, p.raceId end end)
    g:def("UnitFactionGroup", function(unit) if unit == "player" then return p.faction, p.faction end end)
    g:def("UnitLevel", function(unit) if unit == "player" then return p.level end end)
    g:def("GetRealmName", function() return p.realm end)
    g:def("GetMoney", function() return p.money or 0 end)
    g:def("IsInGuild", function() return fx.guild ~= nil end)
    g:def("GetGuildInfo", function(unit)
        if unit ~= "player" or not fx.guild or fx.guildInfoPending then return nil end
        return fx.guild.name, fx.guild.rank, fx.guild.rankIndex
    end)

    -- Items
    g:def("GetItemInfo", function(arg)
        local id, it = itemOf(g, arg)
        if not id or not it then return nil end
        if it.cached == false then
            if fx.cacheOnQuery then it.cached = true end
            return nil
        end
        return it.name, linkFor(g, id), it.quality or 1, it.ilvl or 1, it.reqLevel or 0, it.class or "",
            it.subclass or "", it.stack or 1, it.equipLoc or "", it.texture or 134400, it.sell or 0
    end)

    -- Containers: C_Container (newer 2.5.x builds) and the legacy globals.
    local mode = fx.containerApi or "both"
    if mode == "both" or mode == "modern" then
        g:def("GetContainerNumSlots", function(bag) return g:containerSize(bag) end, "C_Container")
        g:def("GetContainerItemInfo", function(bag, slot) return g:containerItem(bag, slot) end, "C_Container")
        g:def("GetContainerItemLink", function(bag, slot)
            local i = g:containerItem(bag, slot)
            return i and i.hyperlink
        end, "C_Container")
        g:def("GetContainerItemID", function(bag, slot)
            local i = g:containerItem(bag, slot)
            return i and i.itemID
        end, "C_Container")
    end
    if mode == "both" or mode == "legacy" then
        g:def("GetContainerNumSlots", function(bag) return g:containerSize(bag) end)
        g:def("GetContainerItemInfo", function(bag, slot)
            local i = g:containerItem(bag, slot)
            if not i then return nil end
            return i.iconFileID, i.stackCount, i.isLocked, i.quality, i.isReadable, i.hasLoot, i.hyperlink,
                i.isFiltered, i.hasNoValue, i.itemID
        end)
        g:def("GetContainerItemLink", function(bag, slot)
            local i = g:containerItem(bag, slot)
            return i and i.hyperlink
        end)
        g:def("GetContainerItemID", function(bag, slot)
            local i = g:containerItem(bag, slot)
            return i and i.itemID
        end)
    end

    -- Equipment
    g:def("GetInventoryItemLink", function(unit, slot)
        local id = unit == "player" and fx.equipment and fx.equipment[slot]
        if id then return linkFor(g, id) end
    end)
    g:def("GetInventoryItemID", function(unit, slot)
        return unit == "player" and fx.equipment and fx.equipment[slot] or nil
    end)

    -- Skills
    g:def("GetNumSkillLines", function() return #g:skillLines() end)
    g:def("GetSkillLineInfo", function(i)
        local s = g:skillLines()[i]
        if not s then return nil end
        if s.header then return s.name, true, s.expanded ~= false, 0, 0, 0, 0, false, 0, 0, 0, 0, "" end
        return s.name, false, false, s.rank or 0, 0, s.modifier or 0, s.max or 0, true, 0, 0, 0, 0, ""
    end)

    -- Trade skill window
    g:def("GetNumTradeSkills", function()
        local r = g:recipes("trade")
        return r and #r or 0
    end)
    g:def("GetTradeSkillLine", function()
        local book = g.tradeSkillOpen and fx.tradeSkills[g.tradeSkillOpen]
        if not book then return "UNKNOWN", 0, 0 end
        return g.tradeSkillOpen, book.rank or 0, book.max or 0
    end)
    g:def("GetTradeSkillInfo", function(i)
        local r = (g:recipes("trade") or {})[i]
        if not r then return nil end
        if r.header then return r.name, "header", 0, true end
        return r.name, r.difficulty or "trivial", 0, false, nil, 0
    end)
    g:def("GetTradeSkillRecipeLink", function(i)
        local r = (g:recipes("trade") or {})[i]
        if r and r.spellId then return H.recipeLink(r.spellId, r.name) end
    end)
    g:def("GetTradeSkillItemLink", function(i)
        local r = (g:recipes("trade") or {})[i]
        if r and r.itemId then return linkFor(g, r.itemId) end
    end)
    g:def("GetTradeSkillCooldown", function(i)
        local r = (g:recipes("trade") or {})[i]
        if not r or r.header then return nil end
        local left = g:recipeRemaining(r)
        if left > 0 then return left end
        return nil
    end)

    -- Craft window (enchanting in this client)
    g:def("GetNumCrafts", function()
        local r = g:recipes("craft")
        return r and #r or 0
    end)
    g:def("GetCraftInfo", function(i)
        local r = (g:recipes("craft") or {})[i]
        if not r then return nil end
        if r.header then return r.name, nil, "header", 0, true end
        return r.name, nil, r.difficulty or "trivial", 0, false, 0, 0
    end)
    g:def("GetCraftRecipeLink", function(i)
        local r = (g:recipes("craft") or {})[i]
        if r and r.spellId then return H.recipeLink(r.spellId, r.name) end
    end)
    g:def("GetCraftItemLink", function(i)
        local r = (g:recipes("craft") or {})[i]
        if r and r.spellId then return H.recipeLink(r.spellId, r.name) end
    end)
    g:def("GetCraftCooldown", function(i)
        local r = (g:recipes("craft") or {})[i]
        if not r or r.header then return nil end
        local left = g:recipeRemaining(r)
        if left > 0 then return left end
        return nil
    end)

    g:def("GetSpellCooldown", function(spellId)
        local r = g:knownSpell(spellId)
        if not r then return nil end
        local left = g:recipeRemaining(r)
        if left <= 0 then return 0, 0, 1 end
        local duration = r.duration or 72000
        return g.gameTime - (duration - left), duration, 1
    end)

    -- Talents
    local talents = fx.talents or {}
    g:def("GetNumTalentTabs", function() return #(talents.tabs or {}) end)
    g:def("GetTalentTabInfo", function(i)
        local t = (talents.tabs or {})[i]
        if not t then return nil end
        if talents.order == "classic" then
            return t.name, t.icon, t.points, t.background
        end
        return t.id or (100 + i), t.name, t.description or "", t.icon, t.points, t.background, 0, true
    end)
    g:def("GetActiveTalentGroup", function() return talents.activeGroup or 1 end)

    -- Character sheet
    local st = fx.stats or {}
    g:def("GetSpellBonusHealing", function() return st.bonusHealing or 0 end)
    g:def("GetSpellBonusDamage", function(school) return (st.spellDamage or {})[school] or 0 end)
    g:def("GetSpellCritChance", function(school) return (st.spellCrit or {})[school] or 0 end)
    g:def("GetCombatRating", function(cr) return (st.ratings or {})[cr] or 0 end)
    g:def("GetManaRegen", function()
        local r = st.manaRegen or { 0, 0 }
        return r[1], r[2]
    end)
    g:def("UnitAttackPower", function()
        local a = st.attackPower or { 0, 0, 0 }
        return a[1], a[2], a[3]
    end)
    g:def("UnitRangedAttackPower", function()
        local a = st.rangedAttackPower or { 0, 0, 0 }
        return a[1], a[2], a[3]
    end)
    g:def("GetCritChance", function() return st.critChance or 0 end)
    g:def("UnitArmor", function()
        local a = st.armor or { 0, 0 }
        return a[1], a[2], a[2], 0, 0
    end)
    g:def("UnitStat", function(_, i)
        local s = (st.stats or {})[i] or { 0, 0 }
        return s[1], s[2], 0, 0
    end)
    g:def("UnitHealthMax", function() return st.health or 0 end)
    g:def("UnitPowerMax", function(_, kind)
        if kind == nil or kind == 0 then return st.mana or 0 end
        return 0
    end)
    g:def("UnitManaMax", function() return st.mana or 0 end)

    -- Auction house
    local auction = fx.auction or {}
    fx.auction = auction
    g:def("CanSendAuctionQuery", function()
        if not g.ahOpen then return false, false end
        local can = g.gameTime >= g.ah.nextQueryAt
        local all = can and auction.getAllAllowed == true and g.gameTime >= g.ah.nextGetAllAt
        return can, all
    end)
    g:def("QueryAuctionItems", function(...)
        local name, minLevel, maxLevel, page, usable, rarity, getAll = ...
        local q = { name = name, page = page, getAll = getAll and true or false, minLevel = minLevel,
            maxLevel = maxLevel, usable = usable, rarity = rarity, at = g.gameTime,
            nargs = select("#", ...) }
        g.queries[#g.queries + 1] = q
        -- The server drops a query sent too soon.
        if not g.ahOpen or g.gameTime < g.ah.nextQueryAt or (getAll and g.gameTime < g.ah.nextGetAllAt) then
            q.ignored = true
            return
        end
        g.ah.nextQueryAt = g.gameTime + (auction.throttle or 2)
        local all = auction.auctions or {}
        if type(name) == "string" and name ~= "" then
            local matching = {}
            for _, a in ipairs(all) do
                local it = fx.items and fx.items[a.id]
                if it and it.name and it.name:lower():find(name:lower(), 1, true) then
                    matching[#matching + 1] = a
                end
            end
            all = matching
        end
        local list = {}
        if getAll then
            g.ah.nextGetAllAt = g.gameTime + 900
            for i = 1, #all do list[i] = all[i] end
        else
            local per = auction.perPage or 50
            for i = page * per + 1, math.min(#all, (page + 1) * per) do list[#list + 1] = all[i] end
        end
        g.ah.answer = { list = list, total = #all }
        local at = g.gameTime + (auction.latency or 0.5)
        g.pending[#g.pending + 1] = { at = at, event = "AUCTION_ITEM_LIST_UPDATE", answer = true }
        for k = 1, auction.extraUpdates or 0 do
            g.pending[#g.pending + 1] = { at = at + 0.05 * k, event = "AUCTION_ITEM_LIST_UPDATE" }
        end
    end)
    g:def("GetNumAuctionItems", function(kind)
        if kind ~= "list" then return 0, 0 end
        return #g.ah.list, g.ah.total
    end)
    g:def("GetAuctionItemInfo", function(kind, i)
        if kind ~= "list" then return nil end
        local a = g.ah.list[i]
        if not a then return nil end
        local it = fx.items and fx.items[a.id] or {}
        local cached = it.cached ~= false and it.name ~= nil
        return cached and it.name or nil, it.texture or 134400, a.count or 1, it.quality or 1, true,
            it.reqLevel or 0, "REQ_LEVEL_ABBR", a.minBid or 1, 0, a.buyout or 0, 0, nil, nil,
            a.owner or "Seller", nil, 0, a.id, cached
    end)
end

-- Event and frame dispatch ----------------------------------------------------------

function Game:call(what, fn, ...)
    local t0 = os.clock()
    local args, n = { ... }, select("#", ...)
    local ok, err = xpcall(function() return fn(unpack(args, 1, n)) end, debug.traceback)
    self.cpu = self.cpu + (os.clock() - t0)
    if not ok then self.errors[#self.errors + 1] = what .. ": " .. tostring(err) end
end

function Game:fire(event, ...)
    local frames = {}
    for _, f in ipairs(self.frames) do
        if f.__events[event] and f.__scripts.OnEvent then frames[#frames + 1] = f end
    end
    for _, f in ipairs(frames) do
        self:call(event, f.__scripts.OnEvent, f, event, ...)
    end
end

function Game:busy()
    if #self.pending > 0 then return true end
    for _, f in ipairs(self.frames) do
        if f.__shown and f.__scripts.OnUpdate then return true end
    end
    return false
end

-- One rendered frame of dt seconds.
function Game:frame(dt)
    dt = dt or 1 / 30
    local cpu0 = self.cpu
    self.now = self.now + dt
    self.gameTime = self.gameTime + dt
    self.frameCalls = {}
    local due, rest = {}, {}
    for _, p in ipairs(self.pending) do
        if p.at <= self.gameTime then due[#due + 1] = p else rest[#rest + 1] = p end
    end
    self.pending = rest
    for _, p in ipairs(due) do
        if p.answer and self.ahOpen and self.ah.answer then
            self.ah.list, self.ah.total = self.ah.answer.list, self.ah.answer.total
        end
        if p.event ~= "AUCTION_ITEM_LIST_UPDATE" or self.ahOpen then self:fire(p.event) end
    end
    for _, f in ipairs(self.frames) do
        if f.__shown and f.__scripts.OnUpdate then
            self:call("OnUpdate", f.__scripts.OnUpdate, f, dt)
        end
    end
    for name, n in pairs(self.frameCalls) do
        if n > (self.maxPerFrame[name] or 0) then self.maxPerFrame[name] = n end
    end
    self.frames_run = (self.frames_run or 0) + 1
    local spent = self.cpu - cpu0
    if spent > (self.maxFrameCpu or 0) then self.maxFrameCpu = spent end
end

function Game:advance(seconds, dt)
    dt = dt or 1 / 30
    local steps = math.max(1, floor(seconds / dt + 0.5))
    for _ = 1, steps do self:frame(dt) end
end

-- Runs frames until the add-on has nothing left to do (or maxSeconds pass).
function Game:settle(maxSeconds, dt)
    dt = dt or 1 / 30
    local limit = floor((maxSeconds or 600) / dt)
    local n = 0
    while self:busy() and n < limit do
        self:frame(dt)
        n = n + 1
    end
    return n
end

function Game:slash(text)
    local cmd, rest = text:match("^(%S+)%s*(.-)%s*$")
    cmd = (cmd or ""):lower()
    local keys = {}
    for k in pairs(self.env.SlashCmdList or {}) do keys[#keys + 1] = k end
    table.sort(keys)
    for _, key in ipairs(keys) do
        for i = 1, 9 do
            local s = self.env["SLASH_" .. key .. i]
            if type(s) == "string" and s:lower() == cmd then
                self:call("slash " .. cmd, self.env.SlashCmdList[key], rest, {})
                return true
            end
        end
    end
    return false
end

-- Session -----------------------------------------------------------------------------

-- Runs the add-on's files as the game does, then restores its saved variables
-- and logs in.
function Game:load(savedText, opts)
    opts = opts or {}
    self.toc = H.parseToc(H.ADDON_DIR .. "/" .. H.ADDON_NAME .. ".toc")
    self.globalsBefore = {}
    for k in pairs(self.env) do self.globalsBefore[k] = true end
    self.ns = {}
    for _, file in ipairs(self.toc.files) do
        local chunk, err = loadfile(H.ADDON_DIR .. "/" .. file)
        if not chunk then error(err) end
        setfenv(chunk, self.env)
        self:call(file, chunk, H.ADDON_NAME, self.ns)
    end
    if opts.db ~= nil then
        self.env.VelmoraDB = opts.db
    else
        self.env.VelmoraDB = H.loadSaved(savedText)
    end
    self:fire("ADDON_LOADED", "Blizzard_AuctionUI")
    self:fire("ADDON_LOADED", H.ADDON_NAME)
    if opts.noLogin then return self end
    self:fire("PLAYER_LOGIN")
    self:fire("PLAYER_ENTERING_WORLD", true, false)
    return self
end

-- Globals the add-on created.
function Game:newGlobals()
    local list = {}
    for k in pairs(self.env) do
        if not self.globalsBefore[k] then list[#list + 1] = k end
    end
    table.sort(list)
    return list
end

function Game:logout()
    self:fire("PLAYER_LOGOUT")
    return H.serialize("VelmoraDB", self.env.VelmoraDB)
end

function Game:db() return self.env.VelmoraDB end

function Game:character(key)
    local db = self.env.VelmoraDB
    local p = self.fx.player or {}
    key = key or ((p.name or "") .. "-" .. (p.realm or ""))
    return type(db) == "table" and type(db.characters) == "table" and db.characters[key] or nil
end

function Game:openBank()
    self.bankOpen = true
    self:fire("BANKFRAME_OPENED")
end

function Game:closeBank()
    self.bankOpen = false
    self.bankLingering = self.fx.bankReadsAfterClose ~= false
    self:fire("BANKFRAME_CLOSED")
    self.bankLingering = false
end

function Game:openTradeSkill(name)
    self.tradeSkillOpen = name
    self:fire("TRADE_SKILL_SHOW")
    self:fire("TRADE_SKILL_UPDATE")
end

function Game:closeTradeSkill()
    self.tradeSkillOpen = nil
    self:fire("TRADE_SKILL_CLOSE")
end

function Game:openCraft(name)
    self.craftOpen = name
    self:fire("CRAFT_SHOW")
    self:fire("CRAFT_UPDATE")
end

function Game:closeCraft()
    self.craftOpen = nil
    self:fire("CRAFT_CLOSE")
end

function Game:openAH()
    self.ahOpen = true
    self:fire("AUCTION_HOUSE_SHOW")
end

-- The player searching in the Browse tab.
function Game:search(text, page)
    self.env.QueryAuctionItems(text, nil, nil, page or 0, false, nil, false, false, nil)
end

function Game:closeAH()
    self.ahOpen = false
    self.ah.list, self.ah.total, self.ah.answer = {}, 0, nil
    self:fire("AUCTION_HOUSE_CLOSED")
end

-- Breaking the API ----------------------------------------------------------------------

local function locate(env, path)
    local tbl, key = path:match("^([%w_]+)%.([%w_]+)$")
    if tbl then return env[tbl], key end
    return env, path
end

-- Removes a function, as a client that never had it.
function Game:remove(path)
    local t, key = locate(self.env, path)
    if type(t) == "table" then t[key] = nil end
end

-- Makes a function raise whenever it is called.
function Game:breakApi(path)
    local t, key = locate(self.env, path)
    if type(t) == "table" then
        t[key] = function() error("simulated failure in " .. path) end
    end
end

function Game:chatText()
    return table.concat(self.chat, "\n")
end

function Game:lastChat()
    return self.chat[#self.chat]
end

return H
