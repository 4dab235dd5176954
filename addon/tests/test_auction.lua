-- Auction house scans: full and paged queries, unit prices, the daily history
-- and its bounds, and what happens when the house closes mid-scan.
local dir = (arg and arg[0] or ""):match("^(.*)[/\\]") or "."
local H = dofile(dir .. "/harness.lua")
local F = dofile(dir .. "/fixtures.lua")
local T = dofile(dir .. "/testlib.lua")

local DAY = F.DAY

local function dateOf(t) return os.date("!%Y-%m-%d", t) end

local function login(fx, saved, opts)
    local g = H.new(fx):load(saved, opts)
    g:settle(10)
    return g
end

local function visit(g, auctions)
    if auctions then g.fx.auction.auctions = auctions end
    g:openAH()
    g:settle(900)
    g:closeAH()
    g:settle(10)
end

-- One game session spanning several days: the clock jumps a day between visits.
local function nextDay(g, days)
    g.now = g.now + (days or 1) * DAY
    g.gameTime = g.gameTime + (days or 1) * DAY
end

local function ah(g) return g:db().ahPrices end

local function count(t)
    local n = 0
    for _ in pairs(t or {}) do n = n + 1 end
    return n
end

T.case("a full scan prices each item by its lowest buyout per unit", function()
    local fx = F.caelindra()
    fx.auction.auctions = {
        { id = 21884, count = 1, buyout = 1000 },
        { id = 21884, count = 5, buyout = 4000 },   -- 800 each
        { id = 21884, count = 3, buyout = 2500 },   -- 833 each
        { id = 21884, count = 20, buyout = 0, minBid = 10 }, -- bid only: ignored
        { id = 23572, count = 2, buyout = 3001 },   -- not cached by the client
        { id = 22785, count = 20, buyout = 0, minBid = 5 }, -- never a buyout: no price
        { id = 23571, count = 1, buyout = 1250000 },
    }
    local g = login(fx)
    visit(g)
    T.clean(g)
    local q = g.queries[1]
    T.eq({ q.name, q.minLevel, q.maxLevel, q.page, q.usable, q.rarity, q.getAll, q.nargs },
        { "", nil, nil, 0, false, nil, true, 7 }, "full-scan query")
    local p = ah(g)
    T.eq(p.realm, "Dreamscythe", "realm")
    T.eq(p.faction, "Alliance", "faction")
    T.ok(p.scanTime >= F.CLOCK and p.scanTime <= math.floor(g.now), "scanTime")
    local today = dateOf(p.scanTime)
    T.eq(p.items[21884], {
        name = "Primal Fire", category = "Trade Goods", subCategory = "Elemental",
        icon = "inv_elemental_primal_fire", quality = 2, price = 800, lastUpdate = p.scanTime,
        source = "VelmoraCompanion", needsEnrichment = false, history = { [today] = 800 },
    }, "cached item with an icon path")
    T.eq(p.items[23572], {
        name = "", category = "", quality = 3, price = 1500, lastUpdate = p.scanTime,
        source = "VelmoraCompanion", needsEnrichment = true, history = { [today] = 1500 },
    }, "item the client has not cached")
    T.eq(p.items[23571].icon, nil, "numeric texture: no icon")
    T.eq(p.items[23571].price, 1250000, "single auction")
    T.eq(p.items[22785], nil, "bid-only item")
    T.eq(count(p.items), 3, "items")
    T.contains(g:chatText(), "Velmora: scanning the whole auction house", "start message")
    T.contains(g:chatText(), "Velmora: auction scan finished: 3 items priced from 7 auctions.", "end message")
end)

T.case("a paged scan sends each page only when the server allows it", function()
    local fx = F.caelindra()
    fx.auction.getAllAllowed = false
    fx.auction.throttle = 2
    fx.auction.auctions = F.market(0)
    local g = login(fx)
    local t0 = g.gameTime
    g:openAH()
    g:settle(900)
    local pages = math.ceil(#fx.auction.auctions / 50)
    T.eq(#g.queries, pages, "queries")
    for i, q in ipairs(g.queries) do
        T.eq(q.page, i - 1, "page order")
        T.eq(q.getAll, false, "not a full scan")
        T.ok(not q.ignored, "query " .. i .. " was not throttled away")
    end
    T.ok(g.queries[pages].at - t0 >= 2 * (pages - 1), "waited for the throttle")
    T.eq(count(ah(g).items), 40, "every listed item priced")
    T.contains(g:chatText(), "page by page", "start message")
    g:closeAH()
    T.clean(g)
end)

T.case("a scan opened while queries are throttled waits, then starts", function()
    local fx = F.caelindra()
    fx.auction.getAllAllowed = false
    fx.auction.auctions = F.market(0)
    local g = login(fx)
    g.ah.nextQueryAt = g.gameTime + 4
    g:openAH()
    g:advance(2)
    T.eq(#g.queries, 0, "nothing sent while throttled")
    g:settle(900)
    T.ok(#g.queries > 0 and not g.queries[1].ignored, "sent once allowed")
    T.eq(count(ah(g).items), 40, "items")
    T.clean(g)
end)

T.case("a huge full scan reads at most 2000 auctions per frame", function()
    local fx = F.caelindra()
    F.addSyntheticItems(fx.items, 6000)
    fx.auction.auctions = F.bigMarket(6000, 0) -- 9000 auctions
    local g = login(fx)
    g:openAH()
    local frames = g:settle(900)
    T.eq(g.maxPerFrame["GetAuctionItemInfo"], 2000, "auctions read in one frame")
    T.ok((g.maxPerFrame["GetItemInfo"] or 0) <= 2000, "item lookups in one frame")
    T.eq(g.calls["GetAuctionItemInfo"], 9000, "every auction read once")
    T.ok(frames >= 8, "spread over frames (" .. frames .. ")")
    T.eq(count(ah(g).items), 6000, "items")
    T.clean(g)
end)

T.case("repeated list updates do not read a page twice", function()
    local fx = F.caelindra()
    fx.auction.getAllAllowed = false
    fx.auction.extraUpdates = 2
    fx.auction.auctions = F.market(0)
    local g = login(fx)
    g:openAH()
    g:settle(900)
    T.eq(g.calls["GetAuctionItemInfo"], #fx.auction.auctions, "reads")
    T.clean(g)
end)

T.case("history keeps the lowest price of each day, fourteen days at most", function()
    local fx = F.caelindra()
    local g = login(fx)
    local first = math.floor(g.now)
    for day = 0, 19 do
        visit(g, { { id = 21884, count = 1, buyout = 1000 + day } })
        nextDay(g)
    end
    T.clean(g)
    local h = ah(g).items[21884].history
    local expected = {}
    for day = 6, 19 do expected[dateOf(first + day * DAY)] = 1000 + day end
    T.eq(h, expected, "last fourteen days")
    T.eq(ah(g).items[21884].price, 1019, "current price")
end)

T.case("a second scan the same day keeps the day's lowest price", function()
    local g = login(F.caelindra())
    visit(g, { { id = 21884, count = 1, buyout = 1000 } })
    g:advance(1000) -- past the full-scan cooldown
    visit(g, { { id = 21884, count = 1, buyout = 1200 } })
    local item = ah(g).items[21884]
    T.eq(item.price, 1200, "current price is the newest")
    T.eq(item.history, { [dateOf(ah(g).scanTime)] = 1000 }, "lowest of the day")
    g:advance(1000)
    visit(g, { { id = 21884, count = 1, buyout = 900 } })
    T.eq(ah(g).items[21884].history, { [dateOf(ah(g).scanTime)] = 900 }, "lower later the same day")
    T.clean(g)
end)

T.case("an item not listed again stays until its newest price is two weeks old", function()
    local g = login(F.caelindra())
    visit(g, { { id = 21884, count = 1, buyout = 500 }, { id = 21885, count = 1, buyout = 700 } })
    local firstScan = ah(g).scanTime
    for day = 1, 13 do
        nextDay(g)
        visit(g, { { id = 21885, count = 1, buyout = 700 + day } })
        local kept = ah(g).items[21884]
        T.ok(kept, "still kept on day " .. day)
        T.eq(kept.price, 500, "old price on day " .. day)
        T.eq(kept.lastUpdate, firstScan, "old lastUpdate on day " .. day)
        T.eq(kept.history, { [dateOf(firstScan)] = 500 }, "old history on day " .. day)
    end
    nextDay(g)
    visit(g, { { id = 21885, count = 1, buyout = 800 } })
    T.eq(ah(g).items[21884], nil, "dropped on day 14")
    T.clean(g)
end)

T.case("closing the auction house mid-scan keeps what was read", function()
    local fx = F.caelindra()
    fx.auction.auctions = F.market(-1)
    local g = login(fx)
    visit(g) -- yesterday's prices, full scan
    local old = H.deepcopy(ah(g))
    nextDay(g)
    g.fx.auction.getAllAllowed = false
    g.fx.auction.auctions = F.market(0)
    g:openAH()
    -- Let the first page arrive and be read, then close.
    while g.calls["GetAuctionItemInfo"] < #F.market(-1) + 50 do g:frame() end
    g:closeAH()
    g:settle(10)
    T.clean(g)
    local p = ah(g)
    local firstPage = {}
    for i = 1, 50 do firstPage[g.fx.auction.auctions[i].id] = true end
    local updated, kept = 0, 0
    for id, item in pairs(p.items) do
        if firstPage[id] then
            T.eq(item.lastUpdate, p.scanTime, "read item " .. id .. " updated")
            updated = updated + 1
        else
            T.eq(item, old.items[id], "unread item " .. id .. " kept")
            kept = kept + 1
        end
    end
    T.eq(updated + kept, 40, "no item lost")
    T.ok(updated > 0 and kept > 0, "some of each")
    T.contains(g:lastChat(), ("auction house closed: kept %d items priced from the 50 auctions read."):format(updated),
        "message")
end)

T.case("the player's own search stops a page-by-page scan, keeping what was read", function()
    local fx = F.caelindra()
    fx.auction.getAllAllowed = false
    fx.auction.auctions = F.market(0)
    local g = login(fx)
    g:openAH()
    while (g.calls["GetAuctionItemInfo"] or 0) < 50 do g:frame() end
    -- The scan waits for the throttle; the player's click gets in first.
    g.ah.nextQueryAt = 0
    local sent = #g.queries
    g:search("Primal")
    g:settle(900)
    T.clean(g)
    T.eq(#g.queries, sent + 1, "no scan query after the player's search")
    T.ok(ah(g) and count(ah(g).items) > 0, "prices kept")
    T.contains(g:chatText(), "auction scan stopped for your own search: kept", "message")
end)

T.case("the player's own search stops reading a full scan", function()
    local fx = F.caelindra()
    F.addSyntheticItems(fx.items, 6000)
    fx.auction.auctions = F.bigMarket(6000, 0)
    local g = login(fx)
    g:openAH()
    while (g.calls["GetAuctionItemInfo"] or 0) < 2000 do g:frame() end
    g.ah.nextQueryAt = 0
    g.fx.auction.latency = 0
    g:search("Synthetic Item 1000")
    g:settle(900)
    T.clean(g)
    local n = count(ah(g).items)
    T.ok(n >= 1000 and n < 6000, "what was read is kept (" .. n .. ")")
    T.contains(g:chatText(), "auction scan stopped for your own search: kept", "message")
end)

T.case("closing before any answer keeps the previous prices", function()
    local fx = F.caelindra()
    fx.auction.auctions = F.market(0)
    local g = login(fx)
    visit(g)
    local old = H.deepcopy(ah(g))
    g:advance(1000)
    g:openAH()
    g:closeAH()
    g:settle(20)
    T.eq(ah(g), old, "prices unchanged")
    T.contains(g:lastChat(), "closed before any prices were read", "message")
    T.clean(g)
end)

T.case("a scan on another realm or faction starts a fresh price table", function()
    local fx = F.caelindra()
    fx.auction.auctions = F.market(0)
    local g = login(fx)
    visit(g)
    T.eq(count(ah(g).items), 40, "first market")
    local saved = g:logout()

    local other = F.caelindra()
    other.player.realm = "Nightslayer"
    other.auction.auctions = { { id = 21884, count = 1, buyout = 99 } }
    local g2 = login(other, saved)
    visit(g2)
    T.eq(ah(g2).realm, "Nightslayer", "realm")
    T.eq(count(ah(g2).items), 1, "only the new market")
    T.eq(count(ah(g2).items[21884].history), 1, "no history from the other realm")

    local horde = F.caelindra()
    horde.player.faction = "Horde"
    horde.auction.auctions = { { id = 21885, count = 1, buyout = 98 } }
    local g3 = login(horde, g2:logout())
    visit(g3)
    T.eq(ah(g3).faction, "Horde", "faction")
    T.eq(count(ah(g3).items), 1, "only the new market")
    T.clean(g3)
end)

T.case("the item cap keeps the newest, then the cheapest", function()
    local g = login(F.caelindra())
    visit(g, {
        { id = 21884, count = 1, buyout = 50 }, { id = 21885, count = 1, buyout = 40 },
        { id = 22451, count = 1, buyout = 30 }, { id = 22452, count = 1, buyout = 20 },
    })
    nextDay(g)
    g.ns.Auction.MAX_ITEMS = 5
    visit(g, {
        { id = 23571, count = 1, buyout = 9000 }, { id = 22457, count = 1, buyout = 8000 },
        { id = 21886, count = 1, buyout = 7000 },
    })
    local ids = {}
    for id in pairs(ah(g).items) do ids[#ids + 1] = id end
    table.sort(ids)
    T.eq(ids, { 21886, 22451, 22452, 22457, 23571 }, "kept items")
    T.clean(g)
end)

-- Builds a price table of n items with 14 days of distinct exact prices.
local function bigTable(n, scanTime)
    local items = {}
    for i = 1, n do
        local history = {}
        for d = 1, 13 do history[dateOf(scanTime - d * DAY)] = 100000 + i * 16 + d end
        items[F.SYNTHETIC_BASE + i] = {
            name = ("Synthetic Item %06d"):format(F.SYNTHETIC_BASE + i), category = "Trade Goods",
            quality = 1, price = 100000 + i * 16, lastUpdate = scanTime - DAY,
            source = "VelmoraCompanion", needsEnrichment = false, history = history,
        }
    end
    return { scanTime = scanTime - DAY, realm = "Dreamscythe", faction = "Alliance", items = items }
end

T.case("a price table too big for Lua's constant limit is rounded so the file loads", function()
    local n = 22000
    local db = { characters = {}, ahPrices = bigTable(n, F.CLOCK) }
    -- The same data with exact prices would break the game's loading of the file.
    local exact = H.serialize("VelmoraDB", db)
    local chunk, err = loadstring(exact)
    T.ok(chunk == nil and tostring(err):find("constant table overflow"), "exact table overflows: " .. tostring(err))

    local fx = F.caelindra()
    F.addSyntheticItems(fx.items, n)
    fx.auction.auctions = F.bigMarket(n, 0)
    local g = login(fx, nil, { db = db })
    visit(g)
    T.clean(g)
    local text = g:logout()
    local loaded = H.loadSaved(text)
    T.ok(type(loaded) == "table", "the saved file loads")
    T.ok(H.countLiterals(loaded) < 262143, "distinct literals " .. H.countLiterals(loaded))
    T.eq(count(loaded.ahPrices.items), n, "no item dropped")
    local item = loaded.ahPrices.items[F.SYNTHETIC_BASE + 7]
    local round3 = g.ns.Auction.Round3
    for day, price in pairs(item.history) do T.eq(price, round3(price), "history rounded on " .. day) end
    local auctions = F.bigMarket(n, 0)
    local lowest = math.huge
    for _, a in ipairs(auctions) do
        if a.id == F.SYNTHETIC_BASE + 7 then lowest = math.min(lowest, math.floor(a.buyout / a.count)) end
    end
    T.eq(item.price, lowest, "current price exact")
end)

T.case("when rounding is not enough the least useful items go", function()
    local fx = F.caelindra()
    F.addSyntheticItems(fx.items, 3000)
    fx.auction.auctions = F.bigMarket(3000, 0)
    local g = login(fx)
    g.ns.Auction.LITERAL_LIMIT = 12000
    visit(g)
    T.clean(g)
    local items = ah(g).items
    local n = count(items)
    T.ok(n < 3000 and n > 0, "items dropped, some kept (" .. n .. ")")
    -- What stayed is the cheapest part of the market.
    local maxKept, minDropped = 0, math.huge
    local prices = {}
    for _, a in ipairs(fx.auction.auctions) do
        local unit = math.floor(a.buyout / a.count)
        if not prices[a.id] or unit < prices[a.id] then prices[a.id] = unit end
    end
    for id, p in pairs(prices) do
        if items[id] then maxKept = math.max(maxKept, p) else minDropped = math.min(minDropped, p) end
    end
    T.ok(maxKept <= minDropped, "kept prices below dropped ones")
end)

T.case("logging out in the middle of a scan saves the prices read so far", function()
    local fx = F.caelindra()
    F.addSyntheticItems(fx.items, 6000)
    fx.auction.auctions = F.bigMarket(6000, 0)
    local g = login(fx)
    g:openAH()
    while (g.calls["GetAuctionItemInfo"] or 0) < 4000 do g:frame() end
    local db = H.loadSaved(g:logout())
    T.clean(g)
    local n = count(db.ahPrices.items)
    T.ok(n > 0 and n < 6000, "partial table saved (" .. n .. ")")
end)

T.run("test_auction")
