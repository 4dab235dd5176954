-- Fixed game worlds for the tests and the simulated session: two characters of
-- one account on Dreamscythe (Alliance), the items they carry, and a market.
local F = {}

F.REALM = "Dreamscythe"
F.DAY = 86400
-- 2026-01-10 18:30:00 UTC, the evening of the simulated session.
F.CLOCK = 1768069800

-- Items ---------------------------------------------------------------------------
-- id = { name, quality, class, subclass, texture }. Textures are file IDs as the
-- 2.5.x client hands them out; a few carry the older path form. cached = false
-- is an item the client has not seen yet (GetItemInfo answers nothing).
local ITEMS = {
    [6948] = { "Hearthstone", 1, "Miscellaneous", "Junk", 134414 },
    [6833] = { "White Tuxedo Shirt", 1, "Armor", "Miscellaneous", 135022 },
    [4344] = { "Brown Linen Shirt", 1, "Armor", "Miscellaneous", 135008 },
    [22999] = { "Tabard of the Argent Dawn", 1, "Armor", "Miscellaneous", 135026 },
    -- Caelindra's gear
    [29061] = { "Justicar Diadem", 4, "Armor", "Plate", 133173 },
    [28822] = { "Teeth of Gruul", 4, "Armor", "Miscellaneous", 133725 },
    [29064] = { "Justicar Pauldrons", 4, "Armor", "Plate", 135060 },
    [29062] = { "Justicar Chestpiece", 4, "Armor", "Plate", 132742 },
    [28733] = { "Girdle of Truth", 4, "Armor", "Plate", 132517 },
    [29063] = { "Justicar Leggings", 4, "Armor", "Plate", 134667 },
    [29254] = { "Boots of the Righteous Path", 4, "Armor", "Plate", 132551 },
    [29252] = { "Bracers of Dignity", 4, "Armor", "Plate", 132601 },
    [29065] = { "Justicar Gloves", 4, "Armor", "Plate", 132963 },
    [30736] = { "Ring of Flowing Light", 4, "Armor", "Miscellaneous", 133403 },
    [29169] = { "Ring of Convalescence", 3, "Armor", "Miscellaneous", 133386 },
    [29376] = { "Essence of the Martyr", 4, "Armor", "Miscellaneous", 135161 },
    [28590] = { "Ribbon of Sacrifice", 4, "Armor", "Miscellaneous", 133685 },
    [29354] = { "Light-Touched Stole of Altruism", 4, "Armor", "Cloth", 133758 },
    [28771] = { "Light's Justice", 4, "Weapon", "One-Handed Maces", 133518 },
    [28754] = { "Triptych Shield of the Ancients", 4, "Armor", "Shields", 134963 },
    [28592] = { "Libram of Souls Redeemed", 4, "Armor", "Librams", 134916 },
    -- spare gear in bags and bank
    [29066] = { "Justicar Chestguard", 4, "Armor", "Plate", 132742 },
    [24021] = { "Light-Touched Breastplate", 3, "Armor", "Plate", 132637 },
    [25310] = { "Naaru Lightmace", 2, "Weapon", "One-Handed Maces", 133490 },
    [29175] = { "Gavel of Pure Light", 4, "Weapon", "One-Handed Maces", 133476 },
    [30841] = { "Lower City Prayerbook", 3, "Armor", "Miscellaneous", 133743 },
    [21875] = { "Primal Mooncloth Robe", 4, "Armor", "Cloth", 132690 },
    -- Mirelle's gear
    [10250] = { "Master's Hat", 2, "Armor", "Cloth", 133132 },
    [12103] = { "Star of Mystaria", 3, "Armor", "Miscellaneous", 133294 },
    [14335] = { "Eternal Spaulders", 2, "Armor", "Cloth", 135054 },
    [10143] = { "High Councillor's Robe", 2, "Armor", "Cloth", 132666 },
    [20539] = { "Runed Stygian Belt", 3, "Armor", "Cloth", 132499 },
    [10252] = { "Master's Leggings", 2, "Armor", "Cloth", 134586 },
    [13369] = { "Fire Striders", 3, "Armor", "Cloth", 132541 },
    [20690] = { "Abyssal Cloth Wristbands", 3, "Armor", "Cloth", 132606 },
    [14333] = { "Eternal Gloves", 2, "Armor", "Cloth", 132940 },
    [12017] = { "Prismatic Band", 2, "Armor", "Miscellaneous", 133353 },
    [11980] = { "Opal Ring", 2, "Armor", "Miscellaneous", 133345 },
    [19930] = { "Mar'li's Eye", 3, "Armor", "Miscellaneous", 135920 },
    [12968] = { "Frostweaver Cape", 3, "Armor", "Cloth", 133754 },
    [19965] = { "Wushoolay's Poker", 3, "Weapon", "Daggers", 135662 },
    [15942] = { "Master's Rod", 2, "Armor", "Miscellaneous", 135139 },
    [21801] = { "Antenna of Invigoration", 3, "Weapon", "Wands", 135473 },
    -- bags
    [21841] = { "Netherweave Bag", 2, "Container", "Bag", 133652 },
    [21843] = { "Imbued Netherweave Bag", 2, "Container", "Bag", 133653 },
    -- trade goods and consumables (the market)
    [23571] = { "Primal Might", 3, "Trade Goods", "Elemental", 136050 },
    [21884] = { "Primal Fire", 2, "Trade Goods", "Elemental", "Interface\\Icons\\INV_Elemental_Primal_Fire" },
    [22451] = { "Primal Air", 2, "Trade Goods", "Elemental", "Interface\\Icons\\INV_Elemental_Primal_Air" },
    [21885] = { "Primal Water", 2, "Trade Goods", "Elemental", 132852 },
    [22452] = { "Primal Earth", 2, "Trade Goods", "Elemental", 132846 },
    [22457] = { "Primal Mana", 2, "Trade Goods", "Elemental", 132848 },
    [21886] = { "Primal Life", 2, "Trade Goods", "Elemental", 132847 },
    [22456] = { "Primal Shadow", 2, "Trade Goods", "Elemental", 132850 },
    [23572] = { "Primal Nether", 3, "Trade Goods", "Materials", 132849, cached = false },
    [30183] = { "Nether Vortex", 4, "Trade Goods", "Materials", 132857, cached = false },
    [21877] = { "Netherweave Cloth", 1, "Trade Goods", "Cloth", 132892 },
    [21840] = { "Bolt of Netherweave", 1, "Trade Goods", "Cloth", 132893 },
    [21842] = { "Bolt of Imbued Netherweave", 2, "Trade Goods", "Cloth", 132894 },
    [21845] = { "Primal Mooncloth", 3, "Trade Goods", "Cloth", 132896 },
    [24271] = { "Spellcloth", 3, "Trade Goods", "Cloth", 132897 },
    [24272] = { "Shadowcloth", 3, "Trade Goods", "Cloth", 132898 },
    [14342] = { "Mooncloth", 1, "Trade Goods", "Cloth", 132895 },
    [23424] = { "Fel Iron Ore", 1, "Trade Goods", "Metal & Stone", 134579 },
    [23425] = { "Adamantite Ore", 1, "Trade Goods", "Metal & Stone", 134577 },
    [23426] = { "Khorium Ore", 2, "Trade Goods", "Metal & Stone", 134578 },
    [23445] = { "Fel Iron Bar", 1, "Trade Goods", "Metal & Stone", 133226 },
    [23446] = { "Adamantite Bar", 1, "Trade Goods", "Metal & Stone", 133225 },
    [23448] = { "Felsteel Bar", 2, "Trade Goods", "Metal & Stone", 133227 },
    [22445] = { "Arcane Dust", 1, "Trade Goods", "Enchanting", 132857 },
    [22446] = { "Greater Planar Essence", 2, "Trade Goods", "Enchanting", 132865 },
    [22449] = { "Large Prismatic Shard", 3, "Trade Goods", "Enchanting", 132878 },
    [22450] = { "Void Crystal", 4, "Trade Goods", "Enchanting", 132881, cached = false },
    [25867] = { "Earthstorm Diamond", 3, "Gem", "Meta", 134098 },
    [25868] = { "Skyfire Diamond", 3, "Gem", "Meta", 134099 },
    [23436] = { "Living Ruby", 3, "Gem", "Red", 133251 },
    [23438] = { "Star of Elune", 3, "Gem", "Blue", 133253 },
    [23440] = { "Dawnstone", 3, "Gem", "Yellow", 133254 },
    [23437] = { "Talasite", 3, "Gem", "Green", 133252 },
    [22785] = { "Felweed", 1, "Trade Goods", "Herb", "Interface\\Icons\\INV_Misc_Herb_Felweed" },
    [22786] = { "Dreaming Glory", 1, "Trade Goods", "Herb", 134201 },
    [22789] = { "Terocone", 1, "Trade Goods", "Herb", 134203 },
    [22790] = { "Ancient Lichen", 1, "Trade Goods", "Herb", 134197 },
    [22791] = { "Netherbloom", 1, "Trade Goods", "Herb", 134204 },
    [22792] = { "Nightmare Vine", 1, "Trade Goods", "Herb", 134205 },
    [22793] = { "Mana Thistle", 1, "Trade Goods", "Herb", 134202 },
    [22794] = { "Fel Lotus", 2, "Trade Goods", "Herb", 134200, cached = false },
    [22853] = { "Flask of Mighty Restoration", 1, "Consumable", "Flask", 134831 },
    [22861] = { "Flask of Blinding Light", 1, "Consumable", "Flask", 134830 },
    [22832] = { "Super Mana Potion", 1, "Consumable", "Potion", 134850 },
    [22829] = { "Super Healing Potion", 1, "Consumable", "Potion", 134844 },
    [22825] = { "Elixir of Healing Power", 1, "Consumable", "Elixir", 134837 },
    [32067] = { "Elixir of Draenic Wisdom", 1, "Consumable", "Elixir", 134839 },
    [21991] = { "Heavy Netherweave Bandage", 1, "Consumable", "Bandage", 133690 },
    [27659] = { "Warp Burger", 1, "Consumable", "Food & Drink", 134019 },
    [27666] = { "Golden Fish Sticks", 1, "Consumable", "Food & Drink", 133896 },
    [21887] = { "Knothide Leather", 1, "Trade Goods", "Leather", 134255 },
    [22574] = { "Mote of Fire", 1, "Trade Goods", "Elemental", 132859 },
    [22578] = { "Mote of Water", 1, "Trade Goods", "Elemental", 132862 },
    [22576] = { "Mote of Mana", 1, "Trade Goods", "Elemental", 132860 },
    [21177] = { "Symbol of Kings", 1, "Miscellaneous", "Reagent", 134069 },
    [17020] = { "Arcane Powder", 1, "Miscellaneous", "Reagent", 133848 },
    [17031] = { "Rune of Teleportation", 1, "Miscellaneous", "Reagent", 134419 },
    [12360] = { "Arcanite Bar", 2, "Trade Goods", "Metal & Stone", 134459 },
    [14256] = { "Felcloth", 1, "Trade Goods", "Cloth", 132891 },
}

function F.items()
    local out = {}
    for id, it in pairs(ITEMS) do
        out[id] = {
            name = it[1], quality = it[2], class = it[3], subclass = it[4], texture = it[5],
            cached = it.cached ~= false,
        }
    end
    return out
end

-- Containers from a list of { id, count } filling slots 1.. in order.
local function bag(size, list)
    local items = {}
    for i, it in ipairs(list or {}) do items[i] = { id = it[1], count = it[2] or 1 } end
    return { size = size, items = items }
end
F.bag = bag

-- Caelindra: level 70 Human Paladin (holy), Alchemy and Tailoring ----------------------

function F.caelindra()
    return {
        clock = F.CLOCK,
        gameTime = 50000,
        player = {
            name = "Caelindra", realm = F.REALM, class = "Paladin", classFile = "PALADIN", classId = 2,
            race = "Human", raceFile = "Human", raceId = 1, faction = "Alliance", level = 70,
            money = 45873219,
        },
        guild = { name = "Lightbound Vanguard", rank = "Officer", rankIndex = 1 },
        items = F.items(),
        equipment = {
            [1] = 29061, [2] = 28822, [3] = 29064, [4] = 6833, [5] = 29062, [6] = 28733, [7] = 29063,
            [8] = 29254, [9] = 29252, [10] = 29065, [11] = 30736, [12] = 29169, [13] = 29376,
            [14] = 28590, [15] = 29354, [16] = 28771, [17] = 28754, [18] = 28592, [19] = 22999,
        },
        bags = {
            [0] = bag(16, {
                { 6948 }, { 22832, 20 }, { 22829, 14 }, { 22853, 5 }, { 22861, 3 }, { 21177, 100 },
                { 21177, 37 }, { 21991, 20 }, { 27659, 20 }, { 27666, 11 }, { 22825, 4 }, { 32067, 6 },
                { 17031, 3 },
            }),
            [1] = bag(18, {
                { 23571, 3 }, { 21884, 10 }, { 22451, 6 }, { 21885, 8 }, { 22452, 9 }, { 22457, 4 },
                { 21886, 7 }, { 22456, 2 }, { 23572, 1 }, { 22574, 7 }, { 22578, 9 }, { 22576, 6 },
                { 21877, 20 }, { 21877, 20 }, { 21877, 13 }, { 21842, 6 },
            }),
            [2] = bag(18, {
                { 21845, 2 }, { 24271, 1 }, { 14342, 4 }, { 22785, 20 }, { 22785, 8 }, { 22786, 20 },
                { 22791, 12 }, { 22793, 5 }, { 22790, 9 }, { 22789, 14 }, { 22794, 1 },
            }),
            [3] = bag(18, {
                { 23436, 2 }, { 23440, 1 }, { 25867, 1 }, { 22445, 15 }, { 22446, 3 }, { 23446, 10 },
                { 23445, 4 }, { 12360, 2 },
            }),
            [4] = bag(18, {
                { 29066 }, { 24021 }, { 25310 }, { 30841 },
            }),
        },
        bank = {
            [-1] = bag(28, {
                { 21877, 20 }, { 21877, 20 }, { 21877, 20 }, { 21840, 10 }, { 21842, 12 }, { 21845, 5 },
                { 24271, 3 }, { 14342, 8 }, { 22785, 20 }, { 22785, 20 }, { 22786, 20 }, { 22789, 20 },
                { 22790, 17 }, { 22791, 20 }, { 22792, 6 }, { 23424, 20 }, { 23425, 20 }, { 23425, 11 },
                { 23426, 4 }, { 23448, 2 }, { 21887, 20 }, { 29175 }, { 21875 },
            }),
            [5] = bag(16, {
                { 23436, 3 }, { 23438, 2 }, { 23437, 1 }, { 25868, 1 }, { 22449, 2 }, { 22446, 6 },
                { 22445, 20 }, { 22445, 20 },
            }),
            [6] = bag(16, {
                { 21884, 14 }, { 21885, 20 }, { 22452, 13 }, { 21886, 9 }, { 22451, 3 }, { 23571, 2 },
            }),
            [7] = bag(16, {
                { 22832, 20 }, { 22832, 20 }, { 22829, 20 }, { 22853, 5 },
            }),
        },
        skills = {
            { name = "Class Skills", header = true },
            { name = "Holy", rank = 350, max = 350 },
            { name = "Protection", rank = 350, max = 350 },
            { name = "Retribution", rank = 350, max = 350 },
            { name = "Professions", header = true },
            { name = "Alchemy", rank = 375, max = 375 },
            { name = "Tailoring", rank = 375, max = 375 },
            { name = "Secondary Skills", header = true },
            { name = "Cooking", rank = 325, max = 375 },
            { name = "First Aid", rank = 375, max = 375 },
            { name = "Fishing", rank = 150, max = 225 },
            { name = "Weapon Skills", header = true },
            { name = "Maces", rank = 350, max = 350 },
            { name = "Two-Handed Maces", rank = 341, max = 350 },
            { name = "Armor Proficiencies", header = true },
            { name = "Plate Mail", rank = 1, max = 1 },
            { name = "Languages", header = true },
            { name = "Language: Common", rank = 300, max = 300 },
        },
        tradeSkills = {
            Alchemy = {
                rank = 375, max = 375,
                recipes = {
                    { name = "Flask", header = true },
                    { name = "Flask of Mighty Restoration", itemId = 22853 },
                    { name = "Flask of Blinding Light", itemId = 22861 },
                    { name = "Potion", header = true },
                    { name = "Super Mana Potion", itemId = 22832 },
                    { name = "Super Healing Potion", itemId = 22829 },
                    { name = "Trade Goods", header = true },
                    -- transmutes share one 20-hour cooldown: 6h20m left
                    { name = "Transmute: Primal Might", spellId = 29688, itemId = 23571, cooldown = 22800, duration = 72000 },
                    { name = "Transmute: Earthstorm Diamond", spellId = 32765, itemId = 25867, cooldown = 22800, duration = 72000 },
                    { name = "Transmute: Primal Air to Fire", spellId = 28566, itemId = 21884, cooldown = 22800, duration = 72000 },
                    { name = "Transmute: Arcanite", spellId = 17187, itemId = 12360, cooldown = 22800, duration = 72000 },
                },
            },
            Tailoring = {
                rank = 375, max = 375,
                recipes = {
                    { name = "Cloth", header = true },
                    { name = "Bolt of Netherweave", itemId = 21840 },
                    { name = "Bolt of Imbued Netherweave", itemId = 21842 },
                    { name = "Mooncloth", spellId = 18560, itemId = 14342 },
                    -- 3 days 20 hours; 2 days 3 hours left
                    { name = "Primal Mooncloth", spellId = 26751, itemId = 21845, cooldown = 183600, duration = 331200 },
                    { name = "Spellcloth", spellId = 31373, itemId = 24271 },
                    { name = "Armor", header = true },
                    { name = "Primal Mooncloth Robe", itemId = 21875 },
                },
            },
        },
        talents = {
            order = "modern",
            activeGroup = 1,
            tabs = {
                { id = 382, name = "Holy", points = 41, icon = 135920, background = "PaladinHoly" },
                { id = 383, name = "Protection", points = 20, icon = 135893, background = "PaladinProtection" },
                { id = 381, name = "Retribution", points = 0, icon = 135873, background = "PaladinCombat" },
            },
        },
        stats = {
            bonusHealing = 1465,
            spellDamage = { [2] = 489, [3] = 478, [4] = 478, [5] = 478, [6] = 478, [7] = 478 },
            spellCrit = { [2] = 21.374, [3] = 19.874, [4] = 19.874, [5] = 19.874, [6] = 19.874, [7] = 19.874 },
            ratings = { [2] = 0, [5] = 0, [8] = 12, [9] = 14, [11] = 137, [20] = 45, [15] = 0 },
            manaRegen = { 9.35, 6.02 },
            attackPower = { 490, 0, 0 },
            rangedAttackPower = { 0, 0, 0 },
            critChance = 8.4325,
            armor = { 9850, 9850 },
            stats = { { 126, 126 }, { 72, 72 }, { 390, 390 }, { 478, 478 }, { 148, 148 } },
            health = 7430,
            mana = 9815,
        },
        auction = { getAllAllowed = true, throttle = 2, latency = 0.5, auctions = {} },
    }
end

-- Mirelle: level 62 Gnome Mage (frost), no guild, never at her bank ----------------------

function F.mirelle()
    return {
        clock = F.CLOCK + 1800,
        gameTime = 52000,
        player = {
            name = "Mirelle", realm = F.REALM, class = "Mage", classFile = "MAGE", classId = 8,
            race = "Gnome", raceFile = "Gnome", raceId = 7, faction = "Alliance", level = 62,
            money = 2315674,
        },
        items = F.items(),
        equipment = {
            [1] = 10250, [2] = 12103, [3] = 14335, [4] = 4344, [5] = 10143, [6] = 20539, [7] = 10252,
            [8] = 13369, [9] = 20690, [10] = 14333, [11] = 12017, [12] = 11980, [13] = 19930,
            [15] = 12968, [16] = 19965, [17] = 15942, [18] = 21801,
        },
        bags = {
            [0] = bag(16, {
                { 6948 }, { 17020, 20 }, { 17031, 6 }, { 22832, 5 }, { 27659, 20 }, { 21877, 20 },
                { 21877, 9 }, { 22445, 8 }, { 22574, 3 },
            }),
            [1] = bag(16, { { 21840, 3 }, { 23424, 5 } }),
            [2] = bag(16, {}),
            [3] = bag(16, {}),
        },
        skills = {
            { name = "Class Skills", header = true },
            { name = "Arcane", rank = 310, max = 310 },
            { name = "Fire", rank = 310, max = 310 },
            { name = "Frost", rank = 310, max = 310 },
            { name = "Professions", header = true },
            { name = "Enchanting", rank = 310, max = 375 },
            { name = "Tailoring", rank = 290, max = 300 },
            { name = "Secondary Skills", header = true },
            { name = "First Aid", rank = 300, max = 300 },
            { name = "Weapon Skills", header = true },
            { name = "Daggers", rank = 305, max = 310 },
        },
        crafts = {
            Enchanting = {
                rank = 310, max = 375,
                recipes = {
                    { name = "Enchant Bracer - Major Intellect", spellId = 34001 },
                },
            },
        },
        talents = {
            order = "classic",
            tabs = {
                { name = "Arcane", points = 10, icon = "Interface\\Icons\\Spell_Holy_MagicalSentry", background = "MageArcane" },
                { name = "Fire", points = 0, icon = "Interface\\Icons\\Spell_Fire_FireBolt02", background = "MageFire" },
                { name = "Frost", points = 43, icon = "Interface\\Icons\\Spell_Frost_FrostBolt02", background = "MageFrost" },
            },
        },
        stats = {
            bonusHealing = 212,
            spellDamage = { [2] = 212, [3] = 231, [4] = 212, [5] = 318, [6] = 212, [7] = 226 },
            spellCrit = { [2] = 9.12, [3] = 11.37, [4] = 9.12, [5] = 12.62, [6] = 9.12, [7] = 10.12 },
            ratings = { [8] = 28, [11] = 42 },
            manaRegen = { 11.5, 2.875 },
            attackPower = { 28, 0, 0 },
            rangedAttackPower = { 0, 0, 0 },
            critChance = 5.14,
            armor = { 1204, 1204 },
            stats = { { 37, 37 }, { 52, 52 }, { 215, 215 }, { 331, 331 }, { 186, 186 } },
            health = 3865,
            mana = 5780,
        },
        auction = { getAllAllowed = true, auctions = {} },
    }
end

-- Another alt, built from a number, for account-size runs.
function F.alt(n)
    local fx = F.mirelle()
    local letters, k = "", n
    repeat
        letters = string.char(97 + (k - 1) % 26) .. letters
        k = math.floor((k - 1) / 26)
    until k == 0
    fx.player.name = "Alt" .. letters
    fx.player.level = 10 + (n * 7) % 61
    fx.player.money = 1000 * n * n
    fx.clock = F.CLOCK + 3600 + n * 60
    return fx
end

-- The market ------------------------------------------------------------------------------
-- id, base unit price in copper. Prices drift by day so history means something.
local MARKET = {
    { 23571, 1180000 }, { 21884, 118000 }, { 22451, 94000 }, { 21885, 86500 }, { 22452, 71000 },
    { 22457, 89000 }, { 21886, 65500 }, { 22456, 152000 }, { 23572, 1450000 }, { 30183, 2900000 },
    { 21877, 1850 }, { 21840, 7900 }, { 21842, 41000 }, { 21845, 1990000 }, { 24271, 2350000 },
    { 24272, 1680000 }, { 14342, 34000 }, { 23424, 6400 }, { 23425, 12500 }, { 23426, 61000 },
    { 23446, 29000 }, { 23448, 395000 }, { 22445, 4100 }, { 22446, 48500 }, { 22449, 141000 },
    { 22450, 1150000 }, { 25867, 395000 }, { 25868, 430000 }, { 23436, 1090000 }, { 23440, 865000 },
    { 22785, 9800 }, { 22786, 11200 }, { 22789, 8600 }, { 22790, 19800 }, { 22791, 16500 },
    { 22793, 24500 }, { 22794, 395000 }, { 22853, 168000 }, { 22832, 21500 }, { 21991, 6800 },
}

-- Auctions on a given day (0 = the session's day, -1 = yesterday ...). Each item
-- gets a few listings of different stack sizes, some without buyout.
function F.market(day, opts)
    opts = opts or {}
    local auctions = {}
    for i, row in ipairs(MARKET) do
        local id, base = row[1], row[2]
        local skip = opts.skip and opts.skip[id]
        if not skip then
            local drift = ((i * 7 + day * 13) % 21 - 10) / 100
            local unit = math.floor(base * (1 + drift))
            auctions[#auctions + 1] = { id = id, count = 1, buyout = unit + 2500, owner = "Tovrik" }
            auctions[#auctions + 1] = { id = id, count = 5, buyout = (unit + 40) * 5, owner = "Elyssa" }
            if i % 3 == 0 then
                auctions[#auctions + 1] = { id = id, count = 20, buyout = unit * 20 + 7, owner = "Brannoc" }
            end
            -- a bid-only listing far below the market never sets the price
            auctions[#auctions + 1] = { id = id, count = 1, buyout = 0, minBid = math.floor(unit / 3), owner = "Quillan" }
        end
    end
    for _, extra in ipairs(opts.extra or {}) do auctions[#auctions + 1] = extra end
    return auctions
end

-- A synthetic market of n distinct items (ids from 100001) for size runs.
local CATEGORIES = {
    { "Trade Goods", "Cloth" }, { "Trade Goods", "Herb" }, { "Trade Goods", "Metal & Stone" },
    { "Consumable", "Potion" }, { "Armor", "Plate" }, { "Armor", "Cloth" }, { "Weapon", "Daggers" },
    { "Gem", "Red" }, { "Recipe", "Tailoring" }, { "Miscellaneous", "Junk" },
}
F.SYNTHETIC_BASE = 100000

function F.addSyntheticItems(items, n, first)
    first = first or F.SYNTHETIC_BASE + 1
    for i = 0, n - 1 do
        local id = first + i
        local cat = CATEGORIES[(id % #CATEGORIES) + 1]
        items[id] = {
            name = ("Synthetic Item %06d"):format(id), quality = id % 5, class = cat[1], subclass = cat[2],
            texture = 130000 + id % 5000, cached = (id % 20) ~= 0,
        }
    end
end

function F.bigMarket(n, day)
    local auctions = {}
    for i = 1, n do
        local id = F.SYNTHETIC_BASE + i
        -- spread over eight decades of copper, drifting by day
        local base = 10 + (i * 7919) % 9973 * (10 ^ (i % 5))
        local unit = math.floor(base * (1 + (((i * 31 + day * 17) % 41) - 20) / 100)) + 1
        auctions[#auctions + 1] = { id = id, count = 1, buyout = unit + (i % 97) }
        if i % 2 == 0 then auctions[#auctions + 1] = { id = id, count = 4, buyout = unit * 4 + 3 } end
    end
    return auctions
end

-- Fills every bag and bank slot with a distinct item (ids from `first`).
function F.fillContainers(fx, first)
    local id = first
    local function fill(containers)
        for _, c in pairs(containers or {}) do
            c.items = {}
            for slot = 1, c.size do
                c.items[slot] = { id = id, count = 1 + id % 20 }
                id = id + 1
            end
        end
    end
    fx.bags[1] = fx.bags[1] or bag(18)
    for b = 1, 4 do fx.bags[b] = fx.bags[b] or bag(18); fx.bags[b].size = 18 end
    fill(fx.bags)
    if fx.bank then
        for b = 5, 11 do fx.bank[b] = fx.bank[b] or bag(18); fx.bank[b].size = 18 end
        fill(fx.bank)
    end
    return id
end

return F
