-- Util: item links, item info and icon names.
local _, ns = ...

local type, tonumber = type, tonumber

function ns.ItemIdFromLink(link)
    if type(link) ~= "string" then return nil end
    local id = tonumber(link:match("item:(%d+)"))
    if id and id > 0 then return id end
    return nil
end

function ns.NameFromLink(link)
    if type(link) ~= "string" then return nil end
    local name = link:match("|h%[(.-)%]|h") or link:match("%[(.-)%]")
    if name and name ~= "" then return name end
    return nil
end

-- Spell id out of a recipe link ("enchant:26751" or "spell:26751").
function ns.SpellIdFromLink(link)
    if type(link) ~= "string" then return nil end
    local id = tonumber(link:match("enchant:(%d+)") or link:match("spell:(%d+)"))
    if id and id > 0 then return id end
    return nil
end

-- The desktop app wants icon names ("inv_misc_herb_01"). Newer clients hand out
-- numeric file IDs, which name nothing outside the game: those are left out.
function ns.IconName(texture)
    if type(texture) ~= "string" or texture == "" then return nil end
    local base = texture:match("([^\\/]+)$") or texture
    base = base:gsub("%.[bB][lL][pP]$", ""):gsub("%.[tT][gG][aA]$", "")
    base = base:lower()
    if base == "" or base:match("^%d+$") then return nil end
    return base
end

-- name, quality, class text, subclass text, icon name of an item, or nil while the
-- client has not cached it yet (or cannot tell). An error propagates, so the
-- section being built keeps its old data.
function ns.ItemInfo(item)
    if item == nil then return nil end
    local f = ns.Api("GetItemInfo") or ns.ApiIn("C_Item", "GetItemInfo")
    if not f then return nil end
    local name, _, quality, _, _, class, subclass, _, _, texture = f(item)
    if type(name) ~= "string" or name == "" then return nil end
    return name,
        ns.Int(quality),
        type(class) == "string" and class or "",
        type(subclass) == "string" and subclass or "",
        ns.IconName(texture)
end

function ns.CountItems(containers)
    local n = 0
    if type(containers) ~= "table" then return 0 end
    for _, bag in pairs(containers) do
        if type(bag) == "table" and type(bag.items) == "table" then
            for _, item in pairs(bag.items) do
                if type(item) == "table" then n = n + 1 end
            end
        end
    end
    return n
end

function ns.CountEntries(t)
    local n = 0
    if type(t) ~= "table" then return 0 end
    for _, v in pairs(t) do
        if type(v) == "table" then n = n + 1 end
    end
    return n
end

function ns.CopyTable(t)
    local out = {}
    if type(t) ~= "table" then return out end
    for k, v in pairs(t) do
        if type(v) == "table" then v = ns.CopyTable(v) end
        out[k] = v
    end
    return out
end
