-- Stats: the numbers of the character sheet, read with the sheet's own functions.
local _, ns = ...

local type = type
local floor = math.floor

local PLAYER = "player"

-- Combat rating ids; the client's constants win when it defines them.
local RATINGS = {
    defense = { "CR_DEFENSE_SKILL", 2 },
    dodge = { "CR_DODGE", 3 },
    parry = { "CR_PARRY", 4 },
    block = { "CR_BLOCK", 5 },
    meleeHit = { "CR_HIT_MELEE", 6 },
    spellHit = { "CR_HIT_SPELL", 8 },
    meleeCrit = { "CR_CRIT_MELEE", 9 },
    spellCrit = { "CR_CRIT_SPELL", 11 },
    resilience = { "CR_RESILIENCE_CRIT_TAKEN", "CR_CRIT_TAKEN_MELEE", 15 },
    meleeHaste = { "CR_HASTE_MELEE", 18 },
    spellHaste = { "CR_HASTE_SPELL", 20 },
    expertise = { "CR_EXPERTISE", 24 },
}

local function ratingId(names)
    for i = 1, #names - 1 do
        local v = ns.Int(_G[names[i]])
        if v and v > 0 then return v end
    end
    return names[#names]
end

local function round(v, places)
    local m = 10 ^ places
    return floor(v * m + 0.5) / m
end

local function num(v)
    return ns.Num(v) or 0
end

-- Readers per key. Each returns a number, or nil when this client lacks the
-- function (the key then keeps its old value). Errors end the whole section.
local READERS = {}

local function rating(key, which)
    READERS[key] = function()
        local f = ns.Api("GetCombatRating")
        if not f then return nil end
        return num(f(ratingId(RATINGS[which])))
    end
end

READERS.bonusHealing = function()
    local f = ns.Api("GetSpellBonusHealing")
    if not f then return nil end
    return num(f())
end

-- Schools 2..7 (holy .. arcane): the sheet shows the best one.
local function bestSchool(fname, places)
    return function()
        local f = ns.Api(fname)
        if not f then return nil end
        local best = 0
        for school = 2, 7 do
            local v = num(f(school))
            if v > best then best = v end
        end
        return places and round(best, places) or best
    end
end
READERS.bonusDamage = bestSchool("GetSpellBonusDamage")
READERS.spellCritPercent = bestSchool("GetSpellCritChance", 2)

rating("spellCritRating", "spellCrit")
rating("spellHitRating", "spellHit")
rating("spellHasteRating", "spellHaste")

-- GetManaRegen answers per second: (not casting, while casting).
READERS.mp5 = function()
    local f = ns.Api("GetManaRegen")
    if not f then return nil end
    local _, casting = f()
    return round(num(casting) * 5, 2)
end
READERS.mp5NotCasting = function()
    local f = ns.Api("GetManaRegen")
    if not f then return nil end
    local base = f()
    return round(num(base) * 5, 2)
end

local function attackPower(fname)
    return function()
        local f = ns.Api(fname)
        if not f then return nil end
        local base, pos, neg = f(PLAYER)
        return num(base) + num(pos) + num(neg)
    end
end
READERS.attackPower = attackPower("UnitAttackPower")
READERS.rangedAttackPower = attackPower("UnitRangedAttackPower")

rating("meleeHitRating", "meleeHit")
rating("meleeCritRating", "meleeCrit")
READERS.meleeCritPercent = function()
    local f = ns.Api("GetCritChance")
    if not f then return nil end
    return round(num(f()), 2)
end
rating("meleeHasteRating", "meleeHaste")
rating("expertiseRating", "expertise")

READERS.armor = function()
    local f = ns.Api("UnitArmor")
    if not f then return nil end
    local _, effective = f(PLAYER)
    return num(effective)
end

rating("defenseRating", "defense")
rating("dodgeRating", "dodge")
rating("parryRating", "parry")
rating("blockRating", "block")
rating("resilience", "resilience")

local STATS = { "strength", "agility", "stamina", "intellect", "spirit" }
for index, key in ipairs(STATS) do
    READERS[key] = function()
        local f = ns.Api("UnitStat")
        if not f then return nil end
        local _, effective = f(PLAYER, index)
        return num(effective)
    end
end

READERS.health = function()
    local f = ns.Api("UnitHealthMax")
    if not f then return nil end
    return num(f(PLAYER))
end

READERS.mana = function()
    local f = ns.Api("UnitPowerMax")
    if f then return num(f(PLAYER, 0)) end
    f = ns.Api("UnitManaMax")
    if f then return num(f(PLAYER)) end
    return nil
end

ns.COMBAT_STAT_KEYS = {
    "bonusHealing", "bonusDamage", "spellCritRating", "spellCritPercent", "spellHitRating",
    "spellHasteRating", "mp5", "mp5NotCasting", "attackPower", "meleeHitRating", "meleeCritRating",
    "meleeCritPercent", "meleeHasteRating", "expertiseRating", "rangedAttackPower", "armor",
    "defenseRating", "dodgeRating", "parryRating", "blockRating", "resilience", "strength",
    "agility", "stamina", "intellect", "spirit", "health", "mana",
}

ns.RegisterSection({
    key = "combatStats",
    build = function(old)
        if type(old) ~= "table" then old = {} end
        local stats, readAny = {}, false
        for _, key in ipairs(ns.COMBAT_STAT_KEYS) do
            local v = READERS[key]()
            if v ~= nil then
                readAny = true
            else
                v = ns.Num(old[key]) or 0
            end
            stats[key] = v
        end
        if not readAny then return nil end
        return stats
    end,
})
