-- The SavedVariables text: the writer's form matches the game's, it reads back
-- to the same data, the simulated session's file is stable byte for byte, and
-- its layout is the one the desktop app reads.
local dir = (arg and arg[0] or ""):match("^(.*)[/\\]") or "."
local H = dofile(dir .. "/harness.lua")
local T = dofile(dir .. "/testlib.lua")

local LUA = arg and arg[-1] or "lua5.1"

local function roundTrip(v)
    local text = H.serialize("VelmoraDB", v)
    local chunk, err = loadstring(text)
    if not chunk then error("does not load: " .. tostring(err) .. "\n" .. text) end
    local env = {}
    setfenv(chunk, env)
    chunk()
    return env.VelmoraDB, text
end

T.case("the game's form: tabs, sorted keys, array entries with their index", function()
    local v = {
        "first", true, [-1] = {}, [10] = 2.5, b = 1, a = "x",
        nested = { 1, 2, { k = "v" } },
    }
    T.eq(H.serialize("VelmoraDB", v), table.concat({
        "VelmoraDB = {",
        '\t"first", -- [1]',
        "\ttrue, -- [2]",
        "\t[-1] = {",
        "\t},",
        "\t[10] = 2.5,",
        '\t["a"] = "x",',
        '\t["b"] = 1,',
        '\t["nested"] = {',
        "\t\t1, -- [1]",
        "\t\t2, -- [2]",
        "\t\t{",
        '\t\t\t["k"] = "v",',
        "\t\t}, -- [3]",
        "\t},",
        "}",
        "",
    }, "\n"), "text")
end)

T.case("a table with a gap keeps its later numeric keys explicit", function()
    local text = H.serialize("VelmoraDB", { [1] = "a", [3] = "c", [0] = "z" })
    T.eq(text, 'VelmoraDB = {\n\t"a", -- [1]\n\t[0] = "z",\n\t[3] = "c",\n}\n', "text")
    T.eq(roundTrip({ [1] = "a", [3] = "c", [0] = "z" }), { [1] = "a", [3] = "c", [0] = "z" }, "round trip")
end)

T.case("strings with quotes, escapes and control characters read back unchanged", function()
    local strings = {
        'say "hi"', "back\\slash", "line\nbreak", "tab\tand\rreturn", "nul\0byte", "\1\2\31\127",
        "]]", "--[[ not a comment", "|cffa335ee|Hitem:28771::::::::70:::::|h[Light's Justice]|h|r",
        "Ünïcødé ✓", "\0001", "",
    }
    local v = {}
    for i, s in ipairs(strings) do v["k" .. i] = s; v[i] = s end
    local back, text = roundTrip(v)
    T.eq(back, v, "round trip")
    T.ok(not text:find("\0", 1, true), "no raw NUL in the file")
    for line in text:gmatch("[^\n]*") do
        T.ok(not line:find("[\1-\8\11-\31\127]"), "no raw control characters")
    end
end)

T.case("numbers: integers without a decimal point, others exact", function()
    local numbers = { 0, 1, -1, 70, 45873219, 2 ^ 53, -2 ^ 31, 0.1, 1 / 3, 1e-7, 123456.789, 1e300, 5e-324,
        -0.5, 2.5, 21.37, 30.1, 99999999999 }
    local back, text = roundTrip(numbers)
    for i, n in ipairs(numbers) do T.eq(back[i], n, "number " .. i) end
    T.contains(text, "\t45873219, -- [5]", "integer")
    T.contains(text, "\t9007199254740992, -- [6]", "2^53")
    T.contains(text, "\t0.1, -- [8]", "short decimal")
    T.contains(text, "\t2.5, -- [15]", "2.5")
    T.contains(text, "\t99999999999, -- [18]", "large integer without exponent")
    T.eq(H.serialize("VelmoraDB", { -0.0 }), "VelmoraDB = {\n\t0, -- [1]\n}\n", "negative zero")
end)

T.case("keys: numbers ascending, then strings, then booleans", function()
    local text = H.serialize("VelmoraDB", { [true] = 1, zeta = 1, alpha = 1, [-3] = 1, [2.5] = 1, [100] = 1 })
    local order = {}
    for key in text:gmatch("\n\t%[(.-)%] = ") do order[#order + 1] = key end
    T.eq(order, { "-3", "2.5", "100", '"alpha"', '"zeta"', "true" }, "order")
end)

T.case("functions and other values the game cannot save are left out", function()
    local back = roundTrip({ a = 1, f = print, co = coroutine.create(function() end), t = { g = print } })
    T.eq(back, { a = 1, t = {} }, "round trip")
end)

T.case("nil and scalars as the whole value", function()
    T.eq(H.serialize("VelmoraDB", nil), "VelmoraDB = nil\n", "nil")
    T.eq(H.serialize("VelmoraDB", 5), "VelmoraDB = 5\n", "number")
end)

-- The simulated session -----------------------------------------------------------------

local function simulate(out, extra)
    local cmd = ("%s %q %q%s"):format(LUA, dir .. "/simulate_session.lua", out, extra or "")
    local rc = os.execute(cmd .. " >/dev/null")
    T.ok(rc == 0 or rc == true, "simulate_session exit status " .. tostring(rc))
    local f = assert(io.open(out, "rb"))
    local text = f:read("*a")
    f:close()
    return text
end

local function isInt(v) return type(v) == "number" and v == math.floor(v) end
local function isDate(s) return type(s) == "string" and s:match("^%d%d%d%d%-%d%d%-%d%d$") ~= nil end
local function isIcon(s) return s == nil or (type(s) == "string" and s == s:lower() and not s:find("[\\/]") and not s:match("^%d+$") and s ~= "") end

local COMBAT_KEYS = {
    "bonusHealing", "bonusDamage", "spellCritRating", "spellCritPercent", "spellHitRating",
    "spellHasteRating", "mp5", "mp5NotCasting", "attackPower", "meleeHitRating", "meleeCritRating",
    "meleeCritPercent", "meleeHasteRating", "expertiseRating", "rangedAttackPower", "armor",
    "defenseRating", "dodgeRating", "parryRating", "blockRating", "resilience", "strength",
    "agility", "stamina", "intellect", "spirit", "health", "mana",
}

local function onlyKeys(t, allowed, what)
    for k in pairs(t) do T.ok(allowed[k], what .. ": unexpected key " .. tostring(k)) end
end

local function set(list)
    local s = {}
    for _, k in ipairs(list) do s[k] = true end
    return s
end

local CHARACTER_KEYS = set({ "name", "realm", "class", "race", "faction", "level", "money", "lastUpdate",
    "bankLastUpdate", "guild", "bags", "bank", "equipment", "professions", "cooldowns", "spec", "combatStats" })

local function checkContainers(set_, what)
    for id, bag in pairs(set_) do
        T.ok(isInt(id), what .. " key")
        onlyKeys(bag, { size = true, items = true }, what)
        T.ok(isInt(bag.size) and bag.size > 0, what .. " size")
        for slot, item in pairs(bag.items) do
            T.ok(isInt(slot) and slot >= 1 and slot <= bag.size, what .. " slot")
            onlyKeys(item, { id = true, count = true, link = true, name = true }, what .. " item")
            T.ok(isInt(item.id) and isInt(item.count) and type(item.link) == "string" and type(item.name) == "string",
                what .. " item fields")
        end
    end
end

-- The layout the desktop app's reader walks, key by key and type by type.
local function checkLayout(db)
    onlyKeys(db, set({ "lastSync", "addonVersion", "characters", "ahPrices" }), "VelmoraDB")
    T.ok(isInt(db.lastSync), "lastSync")
    T.eq(type(db.addonVersion), "string", "addonVersion")
    for key, c in pairs(db.characters) do
        T.eq(key, c.name .. "-" .. c.realm, "character key")
        onlyKeys(c, CHARACTER_KEYS, key)
        for _, k in ipairs({ "name", "realm", "class", "race", "faction" }) do T.eq(type(c[k]), "string", k) end
        for _, k in ipairs({ "level", "money", "lastUpdate" }) do T.ok(isInt(c[k]), k) end
        T.ok(c.bankLastUpdate == nil or isInt(c.bankLastUpdate), "bankLastUpdate")
        if c.guild then
            onlyKeys(c.guild, set({ "name", "rank", "rankIndex" }), "guild")
            T.ok(type(c.guild.name) == "string" and c.guild.name ~= "" and type(c.guild.rank) == "string"
                and isInt(c.guild.rankIndex), "guild fields")
        end
        checkContainers(c.bags, key .. " bags")
        if c.bank then checkContainers(c.bank, key .. " bank") end
        for slot, e in pairs(c.equipment) do
            T.ok(isInt(slot) and slot >= 1 and slot <= 19, "equipment slot")
            onlyKeys(e, set({ "id", "link", "name" }), "equipment")
        end
        for name, p in pairs(c.professions) do
            onlyKeys(p, set({ "skill", "maxSkill", "icon" }), "profession " .. name)
            T.ok(isInt(p.skill) and isInt(p.maxSkill) and isIcon(p.icon), "profession fields")
        end
        for name, cd in pairs(c.cooldowns) do
            onlyKeys(cd, set({ "spellId", "readyAt", "remaining", "ready" }), "cooldown " .. name)
            T.ok(isInt(cd.spellId) and isInt(cd.readyAt) and isInt(cd.remaining) and type(cd.ready) == "boolean",
                "cooldown fields")
        end
        local s = c.spec
        onlyKeys(s, set({ "activeSpec", "totalPoints", "primaryTree", "primaryTreeName", "trees" }), "talents")
        T.ok(isInt(s.activeSpec) and isInt(s.totalPoints) and isInt(s.primaryTree)
            and type(s.primaryTreeName) == "string", "talent fields")
        for i, tree in pairs(s.trees) do
            T.ok(isInt(i), "tree key")
            onlyKeys(tree, set({ "name", "points", "icon" }), "tree")
            T.ok(type(tree.name) == "string" and isInt(tree.points) and isIcon(tree.icon), "tree fields")
        end
        onlyKeys(c.combatStats, set(COMBAT_KEYS), "combatStats")
        for _, k in ipairs(COMBAT_KEYS) do T.eq(type(c.combatStats[k]), "number", k) end
    end
    local ah = db.ahPrices
    onlyKeys(ah, set({ "scanTime", "realm", "faction", "items" }), "ahPrices")
    T.ok(isInt(ah.scanTime) and type(ah.realm) == "string" and type(ah.faction) == "string", "scan fields")
    for id, item in pairs(ah.items) do
        T.ok(isInt(id), "item key")
        onlyKeys(item, set({ "name", "category", "subCategory", "icon", "quality", "price", "lastUpdate", "source",
            "needsEnrichment", "history" }), "item " .. id)
        T.ok(type(item.name) == "string" and type(item.category) == "string" and isInt(item.quality)
            and isInt(item.price) and item.price > 0 and isInt(item.lastUpdate) and type(item.source) == "string"
            and type(item.needsEnrichment) == "boolean" and isIcon(item.icon), "item fields " .. id)
        T.eq(item.needsEnrichment, item.name == "" or item.category == "", "needsEnrichment of " .. id)
        local days = 0
        for day, price in pairs(item.history) do
            T.ok(isDate(day) and isInt(price), "history of " .. id)
            days = days + 1
        end
        T.ok(days >= 1 and days <= 14, "history length of " .. id)
    end
end

local tmp = os.tmpname()
T.after(function()
    for _, suffix in ipairs({ "", "-a.lua", "-b.lua", "-c.lua" }) do os.remove(tmp .. suffix) end
end)

T.case("the simulated session writes the same file every time", function()
    local a = simulate(tmp .. "-a.lua")
    local b = simulate(tmp .. "-b.lua")
    T.ok(#a > 1000, "file written")
    T.ok(a == b, "byte for byte")
end)

T.case("the simulated session's file is in the game's form and reads back", function()
    local text = simulate(tmp .. "-a.lua")
    T.eq(text:sub(1, 14), "VelmoraDB = {\n", "first line")
    T.eq(text:sub(-2), "}\n", "last line")
    local db = H.loadSaved(text)
    T.ok(type(db) == "table", "loads")
    T.eq(H.serialize("VelmoraDB", db), text, "writing what was read gives the same text")
    local rc = os.execute(("%s -e %q >/dev/null"):format(LUA,
        'dofile("' .. tmp .. '-a.lua") assert(type(VelmoraDB) == "table")'))
    T.ok(rc == 0 or rc == true, "dofile in a plain interpreter")
end)

T.case("the simulated session's file has the layout the desktop app reads", function()
    local db = H.loadSaved(simulate(tmp .. "-a.lua"))
    checkLayout(db)
    local cael, mirelle = db.characters["Caelindra-Dreamscythe"], db.characters["Mirelle-Dreamscythe"]
    T.ok(cael and mirelle, "both characters")
    T.ok(cael.guild and cael.bank and cael.bankLastUpdate, "Caelindra: guild and bank")
    T.ok(not mirelle.guild and not mirelle.bank and not mirelle.bankLastUpdate, "Mirelle: neither")
    T.ok(cael.cooldowns.Transmute and cael.cooldowns["Primal Mooncloth"], "cooldowns")
    local enrich, multiDay = 0, 0
    for _, item in pairs(db.ahPrices.items) do
        if item.needsEnrichment then enrich = enrich + 1 end
        local n = 0
        for _ in pairs(item.history) do n = n + 1 end
        if n > 1 then multiDay = multiDay + 1 end
    end
    T.ok(enrich >= 3, "items waiting for enrichment: " .. enrich)
    T.ok(multiDay >= 30, "items with several days of history: " .. multiDay)
end)

T.case("more characters on the account", function()
    local db = H.loadSaved(simulate(tmp .. "-c.lua", " --characters 5"))
    checkLayout(db)
    local n = 0
    for _ in pairs(db.characters) do n = n + 1 end
    T.eq(n, 5, "characters")
end)

T.run("test_savedvariables")
