-- Auction: scans the auction house for the lowest buyout per item and keeps a
-- short daily price history.
--
-- All work after the query is cut into per-frame slices (reading auctions,
-- merging into the saved table), so even a full scan of a crowded auction house
-- never freezes the client. The saved table is built aside and swapped in only
-- once complete: an error or a missing function leaves the previous prices.
local _, ns = ...

local type, pairs = type, pairs
local floor = math.floor

local A = {}
ns.Auction = A

local PAGE_SIZE = 50              -- auctions per page of a normal query
local READ_PER_FRAME = 2000       -- auctions read per frame
local MERGE_PER_FRAME = 500       -- items merged per frame (each carries its history)
local MAX_AUCTIONS = 250000       -- auctions read per scan at most
local MAX_PAGES = MAX_AUCTIONS / PAGE_SIZE
local HISTORY_DAYS = 14           -- calendar days of history, today included
local DAY = 86400
local AWAIT_GETALL = 120          -- seconds to wait for a full scan's answer
local AWAIT_PAGE = 30             -- seconds to wait for one page
local AWAIT_THROTTLE = 60         -- seconds to wait for the server to allow the next page

-- At most this many items are kept. Items seen in the newest scan go first, then
-- the more recently seen; among equals the cheaper ones (trade goods and
-- consumables, what players actually trade in volume) before the expensive long
-- tail of one-off gear, and the lower item id last so the choice is stable.
A.MAX_ITEMS = 50000

-- The game loads the saved file with Lua 5.1, which fails on a chunk holding more
-- than 262,143 distinct constants ("constant table overflow") and the player would
-- lose every saved character. At each scan an upper estimate of the file's
-- distinct values is kept below this limit; the rest of the way to 262,143 is room
-- for characters recorded before the next scan. When exact history would not
-- fit, history prices are rounded to three significant digits (under 9,000
-- possible values; current prices stay exact); if still too many, items are
-- dropped in the order above.
A.LITERAL_LIMIT = 200000
local ROUNDED_VALUES = 9000
local FIXED_LITERALS = 200       -- field names, dates, qualities, small numbers
local PER_CHARACTER = 100        -- literals of a character besides its items
local PER_ITEM_HELD = 3          -- id, link and name of a bag, bank or equipped item

local scan -- the scan under way, or nil

local function api()
    return {
        canSend = ns.Api("CanSendAuctionQuery"),
        query = ns.Api("QueryAuctionItems"),
        count = ns.Api("GetNumAuctionItems"),
        info = ns.Api("GetAuctionItemInfo"),
        link = ns.Api("GetAuctionItemLink"),
    }
end

local function text(ok, v)
    if ok and type(v) == "string" and v ~= "" then return v end
    return nil
end

local function validText(v)
    return type(v) == "string" and v ~= ""
end

local function stop()
    scan = nil
    ns.StopTicker("auction")
end

function A.IsScanning()
    return scan ~= nil
end

local function abort(err)
    ns.NoteError("auction", err)
    stop()
    ns.Print("auction scan stopped by an error; the previous prices are kept.")
end

-- Reading ---------------------------------------------------------------------------

local function send(page, getAll)
    scan.api.query("", nil, nil, page, false, nil, getAll)
    scan.phase = "await"
    scan.waited = 0
end

local function readOne(i)
    local _, texture, count, quality, _, _, _, _, _, buyout, _, _, _, _, _, _, itemId =
        scan.api.info("list", i)
    scan.read = scan.read + 1
    itemId = ns.Int(itemId)
    if not itemId and scan.api.link then itemId = ns.ItemIdFromLink(scan.api.link("list", i)) end
    count, buyout = ns.Int(count), ns.Num(buyout)
    -- Bid-only auctions carry no buyout and say nothing firm about the price.
    if not itemId or itemId <= 0 or not count or count <= 0 or not buyout or buyout <= 0 then return end
    local unit = floor(buyout / count)
    if unit <= 0 then return end
    local rec = scan.seen[itemId]
    if not rec then
        quality = ns.Int(quality)
        rec = {
            price = unit,
            quality = quality and quality >= 0 and quality or nil,
            icon = ns.IconName(texture),
        }
        scan.seen[itemId] = rec
        scan.seenCount = scan.seenCount + 1
    elseif unit < rec.price then
        rec.price = unit
    end
end

local beginMerge

local function endReading(reason)
    if scan.seenCount == 0 then
        if reason == "closed" then
            ns.Print("auction house closed before any prices were read; the previous prices are kept.")
        elseif reason == "interrupted" then
            ns.Print("auction scan stopped for your own search; the previous prices are kept.")
        else
            ns.Print("auction scan found no buyout prices; the previous prices are kept.")
        end
        stop()
        return
    end
    scan.reason = reason
    beginMerge()
end

local function afterList()
    if scan.mode == "getall" then
        endReading("done")
        return
    end
    scan.page = scan.page + 1
    if scan.listSize == 0 or scan.page * PAGE_SIZE >= scan.total
        or scan.read >= MAX_AUCTIONS or scan.page >= MAX_PAGES then
        endReading("done")
        return
    end
    scan.phase = "wait"
    scan.waited = 0
end

-- A list update we did not ask for is the player's own search replacing the
-- list: the scan then yields (a full scan's list only ever grows while it arrives).
local function onListUpdate()
    if not scan then return end
    local batch, total = scan.api.count("list")
    batch = ns.Int(batch) or 0
    total = ns.Int(total) or batch
    if scan.phase == "read" or scan.phase == "wait" then
        if scan.mode == "getall" then
            if batch < scan.listSize then
                endReading("interrupted")
            elseif batch > scan.listSize then
                local room = MAX_AUCTIONS - scan.read + scan.index - 1
                scan.listSize = batch < room and batch or room
            end
        elseif total ~= scan.total then
            endReading("interrupted")
        end
        return
    end
    if scan.phase ~= "await" then return end
    if scan.mode == "getall" and batch <= 0 then return end -- the answer is still coming
    local room = MAX_AUCTIONS - scan.read
    if batch > room then batch = room end
    if scan.mode == "paged" and batch > PAGE_SIZE then batch = PAGE_SIZE end
    if batch < 0 then batch = 0 end
    scan.listSize = batch
    scan.total = total
    scan.index = 1
    scan.phase = "read"
end

-- Merging -----------------------------------------------------------------------------

local function dayString(t)
    return ns.DateString(t)
end

-- Dates kept: the last HISTORY_DAYS calendar days (keys sort as text). Returns
-- the new history and its number of days.
local function prunedHistory(old, cutoff)
    local h, n = {}, 0
    if type(old) ~= "table" then return h, 0 end
    for day, price in pairs(old) do
        if type(day) == "string" and type(price) == "number" and day >= cutoff and #day == 10
            and price >= 1 and price < math.huge and day:match("^%d%d%d%d%-%d%d%-%d%d$") then
            h[day] = floor(price)
            n = n + 1
        end
    end
    if n > HISTORY_DAYS then
        local keys = {}
        for day in pairs(h) do keys[#keys + 1] = day end
        table.sort(keys)
        for i = 1, n - HISTORY_DAYS do h[keys[i]] = nil end
        n = HISTORY_DAYS
    end
    return h, n
end

local function historySize(entry)
    local n = 0
    for _ in pairs(entry.history) do n = n + 1 end
    return n
end

-- Running totals for the estimate of distinct values (n = +1 added, -1 removed).
local function count(m, entry, n, days)
    local s = m.stats
    s.items = s.items + n
    if entry.name ~= "" then s.names = s.names + n end
    if entry.icon then s.icons = s.icons + n end
    s.history = s.history + (days or historySize(entry)) * n
    if n > 0 then
        m.distinct[entry.category] = true
        if entry.subCategory then m.distinct[entry.subCategory] = true end
        m.distinct[entry.lastUpdate] = true
        m.distinct[entry.source] = true
    end
end

local function buildSeen(m, id)
    local rec = scan.seen[id]
    local prev = m.oldItems and m.oldItems[id]
    if type(prev) ~= "table" then prev = nil end
    local name, quality, category, subCategory, icon
    if prev and validText(prev.name) and validText(prev.category) and prev.needsEnrichment ~= true then
        -- Item details never change; asking again would make the client query the
        -- server for every uncached item.
        name, category = prev.name, prev.category
        subCategory = validText(prev.subCategory) and prev.subCategory or nil
        icon = validText(prev.icon) and prev.icon or nil
        quality = ns.Int(prev.quality)
    else
        name, quality, category, subCategory, icon = ns.ItemInfo(id)
        if not name then
            name = prev and validText(prev.name) and prev.name or ""
            category = prev and validText(prev.category) and prev.category or ""
            subCategory = nil
        end
    end
    if subCategory == "" then subCategory = nil end
    icon = icon or rec.icon
    quality = quality or rec.quality or (prev and ns.Int(prev.quality)) or 0
    local history, days = prunedHistory(prev and prev.history, m.cutoff)
    local today = history[m.day]
    if not today then
        history[m.day] = rec.price
        days = days + 1
        if days > HISTORY_DAYS then
            history, days = prunedHistory(history, m.cutoff)
        end
    elseif rec.price < today then
        history[m.day] = rec.price
    end
    local entry = {
        name = name,
        category = category or "",
        subCategory = subCategory,
        icon = icon,
        quality = quality,
        price = rec.price,
        lastUpdate = m.time,
        source = ns.SOURCE,
        needsEnrichment = name == "" or (category or "") == "",
        history = history,
    }
    m.items[id] = entry
    count(m, entry, 1, days)
end

-- An item not seen this time stays while its newest price is inside the window.
local function carryOld(m, id)
    local prev = m.oldItems[id]
    if type(prev) ~= "table" then return end
    local price = ns.Int(prev.price)
    if not price or price <= 0 then return end
    local history, days = prunedHistory(prev.history, m.cutoff)
    if days == 0 then return end
    local name = validText(prev.name) and prev.name or ""
    local category = validText(prev.category) and prev.category or ""
    local entry = {
        name = name,
        category = category,
        subCategory = validText(prev.subCategory) and prev.subCategory or nil,
        icon = validText(prev.icon) and prev.icon or nil,
        quality = ns.Int(prev.quality) or 0,
        price = price,
        lastUpdate = ns.Int(prev.lastUpdate) or 0,
        source = validText(prev.source) and prev.source or ns.SOURCE,
        needsEnrichment = prev.needsEnrichment == true or name == "" or category == "",
        history = history,
    }
    m.items[id] = entry
    count(m, entry, 1, days)
end

local function keepOrder(items)
    return function(a, b)
        local x, y = items[a], items[b]
        if x.lastUpdate ~= y.lastUpdate then return x.lastUpdate > y.lastUpdate end
        if x.price ~= y.price then return x.price < y.price end
        return a < b
    end
end

local function sortedIds(items)
    local ids = {}
    for id in pairs(items) do ids[#ids + 1] = id end
    table.sort(ids, keepOrder(items))
    return ids
end

-- Literals the characters put into the file, estimated from above.
local function characterLiterals()
    local total = 0
    local db = ns.DB()
    for _, char in pairs(db.characters) do
        if type(char) == "table" then
            total = total + PER_CHARACTER + PER_ITEM_HELD * (ns.CountItems(char.bags)
                + ns.CountItems(char.bank) + ns.CountEntries(char.equipment))
        end
    end
    return total
end

local function distinctCount(m)
    local n = 0
    for _ in pairs(m.distinct) do n = n + 1 end
    return n
end

local function literalEstimate(m, rounded, distinct)
    local s = m.stats
    local history = s.history
    if rounded and history > ROUNDED_VALUES then history = ROUNDED_VALUES end
    return FIXED_LITERALS + distinct + 2 * s.items + s.names + s.icons + history
end

-- Three significant digits: 123456 copper becomes 123000.
local function round3(v)
    if v < 1000 then return v end
    local unit = 1
    while v >= 1000 * unit do unit = unit * 10 end
    return floor(v / unit + 0.5) * unit
end
A.Round3 = round3

local function trimItems(m, ids, keep)
    for i = keep + 1, #ids do
        local id = ids[i]
        local entry = m.items[id]
        if entry then
            count(m, entry, -1)
            m.items[id] = nil
        end
    end
end

local function finish(m)
    local db = ns.DB()
    db.ahPrices = { scanTime = m.time, realm = scan.realm, faction = scan.faction, items = m.items }
    local priced, read, reason = scan.seenCount, scan.read, scan.reason
    stop()
    if reason == "closed" then
        ns.Print(("auction house closed: kept %d items priced from the %d auctions read."):format(priced, read))
    elseif reason == "interrupted" then
        ns.Print(("auction scan stopped for your own search: kept %d items priced from the %d auctions read.")
            :format(priced, read))
    else
        ns.Print(("auction scan finished: %d items priced from %d auctions."):format(priced, read))
    end
end

-- One slice of the merge; returns true once the new table is in place.
local function mergeStep(budget)
    local m = scan.merge
    local done = 0
    while done < budget do
        if m.stage == "seen" then
            local id = m.ids[m.i]
            if id == nil then
                m.stage = m.oldItems and "old" or "limit"
                m.i = 1
                if m.oldItems then
                    m.ids = {}
                    for oldId in pairs(m.oldItems) do
                        if scan.seen[oldId] == nil and type(oldId) == "number" then m.ids[#m.ids + 1] = oldId end
                    end
                end
            else
                buildSeen(m, id)
                m.i = m.i + 1
                done = done + 1
            end
        elseif m.stage == "old" then
            local id = m.ids[m.i]
            if id == nil then
                m.stage = "limit"
            else
                carryOld(m, id)
                m.i = m.i + 1
                done = done + 1
            end
        elseif m.stage == "limit" then
            local budgetLiterals = A.LITERAL_LIMIT - characterLiterals()
            local ids
            if m.stats.items > A.MAX_ITEMS then
                ids = sortedIds(m.items)
                trimItems(m, ids, A.MAX_ITEMS)
            end
            local distinct = distinctCount(m)
            if literalEstimate(m, false, distinct) > budgetLiterals then
                m.rounded = true
                if literalEstimate(m, true, distinct) > budgetLiterals then
                    ids = ids or sortedIds(m.items)
                    local keep = #ids
                    while keep > 0 and literalEstimate(m, true, distinct) > budgetLiterals do
                        local entry = m.items[ids[keep]]
                        if entry then
                            count(m, entry, -1)
                            m.items[ids[keep]] = nil
                        end
                        keep = keep - 1
                    end
                end
                m.ids = {}
                for id in pairs(m.items) do m.ids[#m.ids + 1] = id end
                m.i = 1
                m.stage = "round"
            else
                m.stage = "done"
            end
            done = done + 1
        elseif m.stage == "round" then
            local id = m.ids[m.i]
            if id == nil then
                m.stage = "done"
            else
                local h = m.items[id].history
                for day, price in pairs(h) do h[day] = round3(price) end
                m.i = m.i + 1
                done = done + 1
            end
        else -- done
            finish(m)
            return true
        end
    end
    return false
end

beginMerge = function()
    local time = scan.time
    local day = dayString(time)
    local cutoff = dayString(time - (HISTORY_DAYS - 1) * DAY)
    if not day or not cutoff then
        error("date() gave no calendar date")
    end
    local db = ns.DB()
    local old = db.ahPrices
    local oldItems
    -- Another realm or faction is another market: start from an empty table.
    if type(old) == "table" and type(old.items) == "table"
        and old.realm == scan.realm and old.faction == scan.faction then
        oldItems = old.items
    end
    local ids = {}
    for id in pairs(scan.seen) do ids[#ids + 1] = id end
    scan.merge = {
        stage = "seen", ids = ids, i = 1, items = {}, oldItems = oldItems,
        day = day, cutoff = cutoff, time = time,
        stats = { items = 0, names = 0, icons = 0, history = 0 }, distinct = {},
    }
    scan.phase = "merge"
end

-- The per-frame driver --------------------------------------------------------------

local function step(elapsed)
    local phase = scan.phase
    if phase == "await" then
        scan.waited = scan.waited + elapsed
        local limit = scan.mode == "getall" and AWAIT_GETALL or AWAIT_PAGE
        if scan.waited > limit then endReading("timeout") end
    elseif phase == "read" then
        local last = scan.index + READ_PER_FRAME - 1
        if last > scan.listSize then last = scan.listSize end
        for i = scan.index, last do readOne(i) end
        scan.index = last + 1
        if scan.index > scan.listSize then afterList() end
    elseif phase == "wait" then
        scan.waited = scan.waited + elapsed
        local canQuery = scan.api.canSend()
        if canQuery then
            send(scan.page, false)
        elseif scan.waited > AWAIT_THROTTLE then
            endReading("timeout")
        end
    elseif phase == "merge" then
        mergeStep(MERGE_PER_FRAME)
    end
end

local function tick(elapsed)
    if not scan then return false end
    local ok, err = pcall(step, elapsed)
    if not ok then
        abort(err)
        return false
    end
    return scan ~= nil
end

-- Completes the scan at once: the game is about to write the saved file.
function A.FinishNow()
    if not scan then return end
    local ok, err = pcall(function()
        if scan.phase ~= "merge" then endReading("closed") end
        while scan and scan.phase == "merge" do
            mergeStep(math.huge)
        end
    end)
    if not ok then abort(err) end
end

function A.Start()
    if scan then A.FinishNow() end
    local a = api()
    if not (a.canSend and a.query and a.count and a.info) then return end
    local realm = text(ns.Call("GetRealmName"))
    local faction = text(ns.Call("UnitFactionGroup", "player"))
    if not realm or not faction then return end
    local ok, canQuery, canAll = pcall(a.canSend)
    if not ok then return end
    scan = {
        api = a, realm = realm, faction = faction, time = ns.Now(),
        seen = {}, seenCount = 0, read = 0, page = 0, total = 0, listSize = 0, index = 1,
        waited = 0, phase = "wait",
        mode = canAll and "getall" or "paged",
    }
    local sent = true
    if canAll then
        sent = pcall(send, 0, true)
    elseif canQuery then
        sent = pcall(send, 0, false)
    end
    if not sent then
        stop()
        return
    end
    if scan.mode == "getall" then
        ns.Print("scanning the whole auction house...")
    else
        ns.Print("scanning the auction house page by page; closing it keeps what was read so far.")
    end
    ns.StartTicker("auction", tick)
end

ns.On("AUCTION_HOUSE_SHOW", function()
    A.Start()
end)

ns.On("AUCTION_ITEM_LIST_UPDATE", function()
    if not scan then return end
    local ok, err = pcall(onListUpdate)
    if not ok then abort(err) end
end)

ns.On("AUCTION_HOUSE_CLOSED", function()
    if not scan or scan.phase == "merge" then return end
    local ok, err = pcall(endReading, "closed")
    if not ok then abort(err) end
end)
