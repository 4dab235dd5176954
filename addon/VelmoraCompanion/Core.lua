-- Core: namespace, saved data, guarded API access, events and the "record soon" timer.
-- Every game function is looked up when it is used, never cached at load: another
-- client build may lack it, and a missing function must only skip that piece of data.
local addonName, ns = ...
if type(ns) ~= "table" then ns = {} end

ns.ADDON_NAME = type(addonName) == "string" and addonName or "VelmoraCompanion"
ns.VERSION = "1.0.0" -- kept equal to the .toc Version; used when the client cannot tell us
ns.SOURCE = "VelmoraCompanion"

local type, pairs, pcall, tostring = type, pairs, pcall, tostring
local floor = math.floor

-- API lookup -----------------------------------------------------------------

function ns.Api(name)
    local f = _G[name]
    if type(f) == "function" then return f end
    return nil
end

function ns.ApiIn(tableName, name)
    local t = _G[tableName]
    if type(t) ~= "table" then return nil end
    local f = t[name]
    if type(f) == "function" then return f end
    return nil
end

-- Calls a global game function. Returns false when it is missing or raised,
-- otherwise true followed by its results.
function ns.Call(name, ...)
    local f = ns.Api(name)
    if not f then return false end
    return pcall(f, ...)
end

-- A finite number, or nil.
function ns.Num(v)
    if type(v) ~= "number" or v ~= v or v == math.huge or v == -math.huge then return nil end
    return v
end

function ns.Int(v)
    v = ns.Num(v)
    if not v then return nil end
    if v >= 0 then return floor(v) end
    return -floor(-v)
end

-- Recent errors stay in memory only, for /orvane debug; nothing of it is saved.
ns.errors = {}
function ns.NoteError(where, err)
    local list = ns.errors
    list[#list + 1] = tostring(where) .. ": " .. tostring(err)
    if #list > 20 then table.remove(list, 1) end
end

-- Chat output --------------------------------------------------------------------

function ns.Print(msg)
    local text = "Velmora: " .. tostring(msg)
    local frame = _G.DEFAULT_CHAT_FRAME
    if type(frame) == "table" and type(frame.AddMessage) == "function" then
        if pcall(frame.AddMessage, frame, text) then return end
    end
    local p = ns.Api("print")
    if p then pcall(p, text) end
end

-- Clock ------------------------------------------------------------------------

function ns.Now()
    local ok, t = ns.Call("time")
    t = ok and ns.Num(t)
    if t then return floor(t) end
    local db = _G.VelmoraDB
    if type(db) == "table" and ns.Num(db.lastSync) then return floor(db.lastSync) end
    return 0
end

function ns.GameTime()
    local ok, t = ns.Call("GetTime")
    return ok and ns.Num(t) or nil
end

function ns.DateString(t)
    local ok, s = ns.Call("date", "%Y-%m-%d", t)
    if ok and type(s) == "string" and s:match("^%d%d%d%d%-%d%d%-%d%d$") then return s end
    return nil
end

-- Saved data -------------------------------------------------------------------

-- The file may hold anything: an older layout, a hand edit, a half-written save.
-- Keep what has the right shape and drop what our code could trip over.
function ns.InitDB()
    local db = _G.VelmoraDB
    if type(db) ~= "table" then db = {} end
    if type(db.characters) ~= "table" then db.characters = {} end
    for key, char in pairs(db.characters) do
        if type(key) ~= "string" or type(char) ~= "table" then
            db.characters[key] = nil
        end
    end
    local ah = db.ahPrices
    if ah ~= nil then
        if type(ah) ~= "table" then
            db.ahPrices = nil
        elseif type(ah.items) ~= "table" then
            ah.items = {}
        end
    end
    if not ns.Num(db.lastSync) then db.lastSync = 0 end
    if type(db.addonVersion) ~= "string" then db.addonVersion = ns.AddonVersion() end
    _G.VelmoraDB = db
    return db
end

function ns.DB()
    local db = _G.VelmoraDB
    if type(db) ~= "table" or type(db.characters) ~= "table" then
        db = ns.InitDB()
    end
    return db
end

local CHARACTER_TABLES = {
    "bags", "bank", "equipment", "professions", "cooldowns", "guild", "spec", "combatStats",
}
function ns.SanitizeCharacter(char)
    for i = 1, #CHARACTER_TABLES do
        local k = CHARACTER_TABLES[i]
        if char[k] ~= nil and type(char[k]) ~= "table" then char[k] = nil end
    end
end

local cachedVersion
function ns.AddonVersion()
    if cachedVersion then return cachedVersion end
    local f = ns.ApiIn("C_AddOns", "GetAddOnMetadata") or ns.Api("GetAddOnMetadata")
    if f then
        local ok, v = pcall(f, ns.ADDON_NAME, "Version")
        if ok and type(v) == "string" and v ~= "" then
            cachedVersion = v
            return v
        end
    end
    return ns.VERSION
end

-- Events -----------------------------------------------------------------------

local function newFrame()
    local f = ns.Api("CreateFrame")
    if not f then return nil end
    local ok, frame = pcall(f, "Frame")
    if ok and type(frame) == "table" then return frame end
    return nil
end

local eventFrame = newFrame()
local handlers = {}

-- Registers fn(event, ...) for an event. An event this client does not know is
-- simply not registered.
function ns.On(event, fn)
    if not eventFrame then return false end
    local list = handlers[event]
    if not list then
        local ok = pcall(eventFrame.RegisterEvent, eventFrame, event)
        if not ok then return false end
        list = {}
        handlers[event] = list
    end
    list[#list + 1] = fn
    return true
end

if eventFrame then
    pcall(eventFrame.SetScript, eventFrame, "OnEvent", function(_, event, ...)
        local list = handlers[event]
        if not list then return end
        for i = 1, #list do
            local ok, err = pcall(list[i], event, ...)
            if not ok then ns.NoteError(event, err) end
        end
    end)
end

-- Frame work: the debounced recording and any spread-out job ---------------------

local DEBOUNCE = 1.0 -- seconds of quiet before recording
local MAX_WAIT = 5.0 -- a steady stream of bag updates still records this often

local pending, quiet, waited = false, 0, 0
local tickers, tickerOrder, ordered = {}, {}, {}

local workFrame = newFrame()
if workFrame then pcall(workFrame.Hide, workFrame) end

local function wake()
    if workFrame then pcall(workFrame.Show, workFrame) end
end

function ns.RecordSoon()
    if not pending then
        pending = true
        waited = 0
    end
    quiet = 0
    wake()
end

function ns.CancelRecordSoon()
    pending = false
end

function ns.IsRecordPending()
    return pending
end

-- fn(elapsed) runs every frame until it returns false. Frames are the only clock
-- that cannot stall the client: long work is cut into per-frame slices.
function ns.StartTicker(name, fn)
    if not ordered[name] then
        ordered[name] = true
        tickerOrder[#tickerOrder + 1] = name
    end
    tickers[name] = fn
    wake()
end

function ns.StopTicker(name)
    tickers[name] = nil
end

function ns.HasTicker(name)
    return tickers[name] ~= nil
end

local function onUpdate(self, elapsed)
    elapsed = ns.Num(elapsed) or 0
    if elapsed < 0 then elapsed = 0 end
    if pending then
        quiet = quiet + elapsed
        waited = waited + elapsed
        if quiet >= DEBOUNCE or waited >= MAX_WAIT then
            pending = false
            if ns.RecordNow then
                local ok, err = pcall(ns.RecordNow, "scheduled")
                if not ok then ns.NoteError("record", err) end
            end
        end
    end
    local i = 1
    while i <= #tickerOrder do
        local name = tickerOrder[i]
        local fn = tickers[name]
        local keep = false
        if fn then
            local ok, more = pcall(fn, elapsed)
            if not ok then
                ns.NoteError(name, more)
            else
                keep = more and true or false
            end
            if not keep and tickers[name] == fn then tickers[name] = nil end
        end
        if tickers[name] then
            i = i + 1
        else
            ordered[name] = nil
            table.remove(tickerOrder, i)
        end
    end
    if not pending and #tickerOrder == 0 then pcall(self.Hide, self) end
end

if workFrame then
    pcall(workFrame.SetScript, workFrame, "OnUpdate", onUpdate)
end

ns.On("ADDON_LOADED", function(_, name)
    if name == ns.ADDON_NAME then ns.InitDB() end
end)

-- Sections ---------------------------------------------------------------------
-- A section builds a fresh table from the game; it replaces the saved one only
-- when the build finished. build(old, ctx) returns the new table, nil to keep the
-- old one (data not available now), or ns.REMOVE to drop it (e.g. left the guild).
ns.sections = {}
ns.REMOVE = {}

function ns.RegisterSection(section)
    ns.sections[#ns.sections + 1] = section
end

function ns.RunSection(char, section, ctx)
    if section.when and not section.when(ctx) then return false end
    if section.apply then
        local ok, err = pcall(section.apply, char, ctx)
        if not ok then ns.NoteError(section.key, err) end
        return ok
    end
    local ok, result = pcall(section.build, char[section.key], ctx)
    if not ok then
        ns.NoteError(section.key, result)
        return false
    end
    if result == nil then return false end
    if result == ns.REMOVE then
        char[section.key] = nil
    else
        char[section.key] = result
    end
    return true
end
