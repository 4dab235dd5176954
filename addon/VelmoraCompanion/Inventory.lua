-- Inventory: carried bags, bank (only while the bank is open) and equipped items.
local _, ns = ...

local type = type

local MAX_SLOTS = 100 -- far above any real bag; guards a broken size answer
local EQUIPMENT_SLOTS = 19 -- 1 head .. 19 tabard; 0 (ammo) is not gear

local function constant(name, default, lo, hi)
    local v = ns.Int(_G[name])
    if not v or v < lo or v > hi then return default end
    return v
end

-- The container functions of this client: the C_Container table in newer builds,
-- the legacy globals otherwise. nil when bags cannot be read at all.
local function containerApi()
    local api = {
        numSlots = ns.ApiIn("C_Container", "GetContainerNumSlots") or ns.Api("GetContainerNumSlots"),
        info = ns.ApiIn("C_Container", "GetContainerItemInfo"),
        legacyInfo = ns.Api("GetContainerItemInfo"),
        link = ns.ApiIn("C_Container", "GetContainerItemLink") or ns.Api("GetContainerItemLink"),
        id = ns.ApiIn("C_Container", "GetContainerItemID") or ns.Api("GetContainerItemID"),
    }
    if not api.numSlots then return nil end
    if not (api.info or api.legacyInfo or api.link) then return nil end
    return api
end

local function itemName(id, link)
    local name = ns.ItemInfo(link or id)
    if not name and link and id then name = ns.ItemInfo(id) end
    return name or ns.NameFromLink(link) or ""
end

-- One slot, or nil when empty. Errors propagate: the caller's section is dropped.
local function readSlot(api, bag, slot)
    local id, count, link, present
    if api.info then
        local info = api.info(bag, slot)
        if type(info) == "table" then
            present = true
            id = ns.Int(info.itemID)
            count = ns.Int(info.stackCount)
            link = info.hyperlink
        end
    elseif api.legacyInfo then
        local texture, itemCount, _, _, _, _, itemLink, _, _, itemID = api.legacyInfo(bag, slot)
        if texture ~= nil or itemLink ~= nil or itemID ~= nil then
            present = true
            count = ns.Int(itemCount)
            link = itemLink
            id = ns.Int(itemID)
        end
    end
    if (present or not (api.info or api.legacyInfo)) and type(link) ~= "string" and api.link then
        link = api.link(bag, slot)
    end
    if type(link) ~= "string" then link = nil end
    if link then present = true end
    if not present then return nil end
    if not id and api.id then id = ns.Int(api.id(bag, slot)) end
    if not id then id = ns.ItemIdFromLink(link) end
    if not id and not link then return nil end
    if not count or count < 1 then count = 1 end
    return { id = id or 0, count = count, link = link or "", name = itemName(id, link) }
end

local function readContainer(api, bag)
    local size = ns.Int(api.numSlots(bag)) or 0
    if size <= 0 then return nil end
    if size > MAX_SLOTS then size = MAX_SLOTS end
    local items = {}
    for slot = 1, size do
        local item = readSlot(api, bag, slot)
        if item then items[slot] = item end
    end
    return { size = size, items = items }
end

function ns.BagIds()
    local ids = {}
    local last = constant("NUM_BAG_SLOTS", 4, 0, 10)
    for bag = 0, last do ids[#ids + 1] = bag end
    return ids
end

function ns.BankIds()
    local first = constant("NUM_BAG_SLOTS", 4, 0, 10) + 1
    local count = constant("NUM_BANKBAGSLOTS", 7, 0, 12)
    local ids = { constant("BANK_CONTAINER", -1, -10, -1) }
    for bag = first, first + count - 1 do ids[#ids + 1] = bag end
    return ids
end

local function readContainers(ids)
    local api = containerApi()
    if not api then return nil end
    local out = {}
    for i = 1, #ids do
        local bag = readContainer(api, ids[i])
        if bag then out[ids[i]] = bag end
    end
    return out
end

ns.RegisterSection({
    key = "bags",
    build = function()
        local bags = readContainers(ns.BagIds())
        -- The backpack always exists; without it the client has not filled bags in yet.
        if not bags or not bags[0] then return nil end
        return bags
    end,
})

-- Bank ----------------------------------------------------------------------------

ns.bankOpen = false

-- The bank only reads while its window is open; a main bank of no slots means the
-- client has already let go of it.
function ns.ReadBank(old)
    local ids = ns.BankIds()
    local bank = readContainers(ids)
    if not bank or not bank[ids[1]] then return nil end
    -- An all-empty read after items were seen is the client dropping the bank
    -- contents, not the player emptying it between two events.
    if ns.CountItems(bank) == 0 and ns.CountItems(old) > 0 and not ns.bankOpen then return nil end
    return bank
end

ns.RegisterSection({
    key = "bank",
    when = function() return ns.bankOpen end,
    build = function(old, ctx)
        local bank = ns.ReadBank(old)
        if bank then ctx.char.bankLastUpdate = ctx.now end
        return bank
    end,
})

ns.On("BANKFRAME_OPENED", function()
    ns.bankOpen = true
    ns.RecordSoon()
end)

ns.On("BANKFRAME_CLOSED", function()
    if ns.bankOpen then
        ns.bankOpen = false
        local char = ns.CurrentCharacter()
        if char then
            local ok, bank = pcall(ns.ReadBank, char.bank)
            if ok and bank then
                char.bank = bank
                char.bankLastUpdate = ns.Now()
            elseif not ok then
                ns.NoteError("bank", bank)
            end
        end
    end
    ns.RecordSoon()
end)

-- Equipment -------------------------------------------------------------------

ns.RegisterSection({
    key = "equipment",
    build = function(old)
        local getLink = ns.Api("GetInventoryItemLink")
        local getId = ns.Api("GetInventoryItemID")
        if not getLink and not getId then return nil end
        local equipment = {}
        for slot = 1, EQUIPMENT_SLOTS do
            local link = getLink and getLink("player", slot)
            if type(link) ~= "string" then link = nil end
            local id = getId and ns.Int(getId("player", slot)) or ns.ItemIdFromLink(link)
            if id and id <= 0 then id = nil end
            if link or id then
                equipment[slot] = { id = id or 0, link = link or "", name = itemName(id, link) }
            end
        end
        -- Nothing worn at all, after gear was seen, is the client between loading
        -- screens (login, logout), not a character that undressed completely.
        if next(equipment) == nil and ns.CountEntries(old) > 0 then return nil end
        return equipment
    end,
})
