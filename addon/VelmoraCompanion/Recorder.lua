-- Recorder: which character is playing, recording every section, and when.
local _, ns = ...

local type = type

local function validName(v)
    if type(v) ~= "string" or v == "" then return false end
    -- Before the player's data has loaded the client answers a placeholder.
    if v == "Unknown" or v == _G.UNKNOWNOBJECT then return false end
    return true
end

-- "Name-Realm", name, realm; nil while the client cannot tell yet.
function ns.CharacterKey()
    local okName, name = ns.Call("UnitName", "player")
    local okRealm, realm = ns.Call("GetRealmName")
    if not okName or not okRealm or not validName(name) or type(realm) ~= "string" or realm == "" then
        return nil
    end
    return name .. "-" .. realm, name, realm
end

function ns.CurrentCharacter()
    local key, name, realm = ns.CharacterKey()
    if not key then return nil end
    local db = ns.DB()
    local char = db.characters[key]
    if type(char) ~= "table" then
        char = {}
        db.characters[key] = char
    end
    ns.SanitizeCharacter(char)
    char.name, char.realm = name, realm
    return char, key
end

-- Records every section of the playing character now. Returns the character
-- table and its key, or nil when the character is not known yet.
function ns.RecordNow(reason)
    ns.CancelRecordSoon()
    local char, key = ns.CurrentCharacter()
    if not char then return nil end
    local now = ns.Now()
    local ctx = { now = now, key = key, char = char, reason = reason }
    for i = 1, #ns.sections do
        ns.RunSection(char, ns.sections[i], ctx)
    end
    char.lastUpdate = now
    local db = ns.DB()
    db.lastSync = now
    db.addonVersion = ns.AddonVersion()
    return char, key
end

local function soon()
    ns.RecordSoon()
end

local SOON_EVENTS = {
    "PLAYER_LOGIN", "PLAYER_ENTERING_WORLD", "BAG_UPDATE", "PLAYER_MONEY",
    "PLAYER_EQUIPMENT_CHANGED", "SKILL_LINES_CHANGED", "CHARACTER_POINTS_CHANGED",
    "PLAYER_TALENT_UPDATE", "PLAYER_GUILD_UPDATE", "PLAYER_LEVEL_UP",
    "PLAYERBANKSLOTS_CHANGED", "AUCTION_HOUSE_SHOW", "AUCTION_HOUSE_CLOSED",
}
for i = 1, #SOON_EVENTS do
    ns.On(SOON_EVENTS[i], soon)
end

-- The game writes the saved file right after this event: no waiting here.
ns.On("PLAYER_LOGOUT", function()
    if ns.Auction and ns.Auction.FinishNow then
        local ok, err = pcall(ns.Auction.FinishNow)
        if not ok then ns.NoteError("logout scan", err) end
    end
    ns.CancelRecordSoon()
    ns.RecordNow("logout")
end)
