-- Plays a fixed evening on Dreamscythe with Velmora Companion loaded and writes
-- the SavedVariables file the game would leave behind.
--
--   lua5.1 simulate_session.lua OUT_FILE [--characters N] [--scan-items N]
--
-- Caelindra (70 Paladin, guild, Alchemy/Tailoring) has scanned the auction
-- house on earlier days; tonight she visits her bank, opens both trade skill
-- windows, scans the auction house, types /orvane and logs out. Mirelle (62
-- Mage, no guild, never at the bank) then logs in, types /orvane and logs out.
-- Further characters (--characters) are generated alts. The default run is the
-- same byte for byte every time.
--
-- --scan-items N puts N distinct items on the market (with 14 days of earlier
-- scans) and fills every bag and bank slot with distinct items, then prints the
-- file size and the CPU time of the final /orvane and of the scan processing.
local dir = (arg and arg[0] or ""):match("^(.*)[/\\]") or "."
local H = dofile(dir .. "/harness.lua")
local F = dofile(dir .. "/fixtures.lua")

local function usage(msg)
    io.stderr:write((msg and (msg .. "\n") or "")
        .. "usage: lua5.1 simulate_session.lua OUT_FILE [--characters N] [--scan-items N]\n")
    os.exit(2)
end

local out, characters, scanItems
local i = 1
while i <= #arg do
    local a = arg[i]
    if a == "--characters" or a == "--scan-items" then
        local n = tonumber(arg[i + 1])
        if not n or n < 0 or n ~= math.floor(n) then usage(a .. " needs a whole number") end
        if a == "--characters" then characters = n else scanItems = n end
        i = i + 2
    elseif a:sub(1, 2) == "--" then
        usage("unknown option " .. a)
    elseif not out then
        out = a
        i = i + 1
    else
        usage("more than one output file")
    end
end
if not out then usage() end
characters = characters or 2
if characters < 1 then usage("--characters must be at least 1") end

local DAY = F.DAY

local function check(g, what)
    if #g.errors > 0 then
        io.stderr:write(what .. ": the add-on raised a Lua error:\n" .. table.concat(g.errors, "\n") .. "\n")
        os.exit(1)
    end
end

local function market(day)
    if scanItems then return F.bigMarket(scanItems, day) end
    -- Felcloth was only listed three weeks ago; Shadowcloth has not been listed
    -- since three days ago. Both show how old prices age out.
    local opts = {}
    if day == -20 then
        opts.extra = { { id = 14256, count = 10, buyout = 95000 } }
    end
    if day >= -1 then opts.skip = { [24272] = true } end
    return F.market(day, opts)
end

local function caelindra(day)
    local fx = F.caelindra()
    fx.clock = F.CLOCK + day * DAY
    fx.gameTime = 50000 + (day + 30) * 1000
    fx.auction.auctions = market(day)
    if scanItems then
        F.addSyntheticItems(fx.items, scanItems)
        F.addSyntheticItems(fx.items, 400, 300001)
        F.fillContainers(fx, 300001)
    end
    return fx
end

-- An earlier evening: log in, scan the auction house, log out.
local function earlierScan(saved, day)
    local fx = caelindra(day)
    fx.auction.getAllAllowed = day ~= -3 -- one evening the full scan was on its cooldown
    local g = H.new(fx):load(saved)
    g:settle(10)
    g:openAH()
    g:settle(900)
    g:closeAH()
    g:settle(10)
    saved = g:logout()
    check(g, "day " .. day)
    return saved
end

local saved = nil
local days = { -20, -6, -3, -1 }
if scanItems then
    days = {}
    for d = -15, -1 do days[#days + 1] = d end
end
for _, day in ipairs(days) do saved = earlierScan(saved, day) end

-- Tonight.
local g = H.new(caelindra(0)):load(saved)
g:settle(10)
g:openBank()
g:advance(3)
g:closeBank()
g:settle(10)
g:openTradeSkill("Alchemy")
g:advance(2)
g:closeTradeSkill()
g:openTradeSkill("Tailoring")
g:advance(2)
g:closeTradeSkill()
g:settle(10)

local cpuBefore, framesBefore = g.cpu, g.frames_run or 0
g.maxFrameCpu = 0
g:openAH()
g:settle(900)
local scanCpu, scanFrames = g.cpu - cpuBefore, (g.frames_run or 0) - framesBefore
local maxRead = g.maxPerFrame["GetAuctionItemInfo"] or 0
local maxFrame = g.maxFrameCpu or 0
g:closeAH()
g:settle(10)
g:slash("/orvane")
saved = g:logout()
check(g, "Caelindra")
local apiCalls = {}
for name in pairs(g.calls) do apiCalls[name] = true end

local lastOrvane = 0
local function altSession(fx)
    if scanItems then
        F.addSyntheticItems(fx.items, 400, 301000)
        F.fillContainers(fx, 301000)
    end
    local s = H.new(fx):load(saved)
    s:settle(10)
    local t0 = os.clock()
    s:slash("/orvane")
    lastOrvane = os.clock() - t0
    saved = s:logout()
    check(s, fx.player.name)
    for name in pairs(s.calls) do apiCalls[name] = true end
end

if characters >= 2 then altSession(F.mirelle()) end
for n = 3, characters do altSession(F.alt(n - 2)) end
if characters == 1 then
    -- Caelindra's own /orvane is the last one typed.
    local s = H.new(caelindra(0)):load(saved)
    s:settle(10)
    local t0 = os.clock()
    s:slash("/orvane")
    lastOrvane = os.clock() - t0
    saved = s:logout()
    check(s, "Caelindra again")
end

local f = assert(io.open(out, "wb"))
f:write(saved)
f:close()

if scanItems then
    local db = H.loadSaved(saved)
    local items = 0
    if type(db) == "table" and type(db.ahPrices) == "table" then
        for _ in pairs(db.ahPrices.items) do items = items + 1 end
    end
    print(("file size: %d bytes"):format(#saved))
    print(("loads back: %s; items in the price table: %d; distinct literals: %d")
        :format(tostring(type(db) == "table"), items, H.countLiterals(db)))
    print(("/orvane (final): %.4f s CPU"):format(lastOrvane))
    print(("scan processing: %.3f s CPU over %d frames; slowest frame %.1f ms; at most %d auctions read in one frame")
        :format(scanCpu, scanFrames, maxFrame * 1000, maxRead))
end
if os.getenv("VELMORA_LIST_API") then
    local names = {}
    for name in pairs(apiCalls) do names[#names + 1] = name end
    table.sort(names)
    print("game functions called: " .. table.concat(names, ", "))
end
