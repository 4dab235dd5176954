-- Character: identity, level, money and guild.
local _, ns = ...

local type = type

local function text(ok, v)
    if ok and type(v) == "string" and v ~= "" then return v end
    return nil
end

-- Each field on its own: a missing function keeps that field's old value.
ns.RegisterSection({
    key = "identity",
    apply = function(char)
        local v = text(ns.Call("UnitClass", "player"))
        if v then char.class = v end
        v = text(ns.Call("UnitRace", "player"))
        if v then char.race = v end
        v = text(ns.Call("UnitFactionGroup", "player"))
        if v then char.faction = v end

        local ok, level = ns.Call("UnitLevel", "player")
        level = ok and ns.Int(level)
        if level and level > 0 then char.level = level end

        local okMoney, money = ns.Call("GetMoney")
        money = okMoney and ns.Int(money)
        if money and money >= 0 then char.money = money end
    end,
})

ns.RegisterSection({
    key = "guild",
    build = function()
        local getInfo = ns.Api("GetGuildInfo")
        if not getInfo then return nil end
        local name, rank, rankIndex = getInfo("player")
        if type(name) == "string" and name ~= "" then
            return {
                name = name,
                rank = type(rank) == "string" and rank or "",
                rankIndex = ns.Int(rankIndex) or 0,
            }
        end
        -- Just after login the guild details can lag behind membership itself.
        local inGuild = ns.Api("IsInGuild")
        if inGuild and inGuild() then return nil end
        return ns.REMOVE
    end,
})
