// The coercions of the data layout, each through both conversion paths.
#include <cmath>

#include <gtest/gtest.h>

#include "read_helpers.hpp"

namespace velmora::savedvars {
namespace {

using namespace savedvars::testing;

// A file with one character "C" whose table body is `body`.
std::string withCharacter(std::string_view body) {
    // The body is pasted between the braces of the character's table, so callers write bare Lua
    // fields such as money = 5, separated by commas.
    return "VelmoraDB = { [\"characters\"] = { [\"C\"] = { " + std::string(body) + " } } }";
}

// Returns a copy because the account it comes from ends with this function. A missing character is
// recorded with ADD_FAILURE, since ASSERT macros need a function returning void; the caller then
// goes on with a default character.
model::Character character(std::string_view body) {
    auto account = mustRead(withCharacter(body));
    auto it = account.Characters.find("C");
    if (it == account.Characters.end()) {
        ADD_FAILURE() << "no character C";
        return {};
    }
    return *it->second;
}

TEST(Coercion, StringIntegerAndFloatFields) {
    // The conversion goes one way: a number becomes text in a string field, but text in an integer
    // field gives 0, even when it looks like a number.
    EXPECT_EQ(character("level = \"70\"").Level, 0);
    EXPECT_EQ(character("name = 70").Name, "70");
    EXPECT_EQ(character("name = 2.5").Name, "2.5");
    EXPECT_EQ(character("name = true").Name, "");
    EXPECT_EQ(character("name = {}").Name, "");
    // Fractions are cut toward zero: 12345.9 gives 12345 and -7.9 gives -7, where rounding down
    // would give -8. A value beyond the range stops at the largest int64, and 0/0, which is not a
    // number, gives 0.
    EXPECT_EQ(character("money = 12345.9").Money, 12345);
    EXPECT_EQ(character("money = -0.5").Money, 0);
    EXPECT_EQ(character("money = -7.9").Money, -7);
    EXPECT_EQ(character("money = 1e300").Money, INT64_MAX);
    EXPECT_EQ(character("money = 0/0").Money, 0);
    EXPECT_EQ(character("money = \"5\"").Money, 0);
    // Both times are set, one second apart, so reading the wrong field would show.
    EXPECT_EQ(character("lastUpdate = 1700000000, bankLastUpdate = 1700000001").BankLastUpdate, 1700000001);
    // These fields are floating point, so 12.5 keeps its fraction and the infinities survive
    // instead of being clamped. Text still gives 0, and the unknown name is ignored.
    const auto c = character("combatStats = { mp5 = 12.5, armor = \"9\", mana = 1/0, spirit = -1/0, unknown = 3 }");
    ASSERT_TRUE(c.CombatStats.has_value());
    EXPECT_EQ(c.CombatStats->MP5, 12.5);
    EXPECT_EQ(c.CombatStats->Armor, 0);
    EXPECT_TRUE(std::isinf(c.CombatStats->Mana));
    EXPECT_EQ(c.CombatStats->Spirit, -INFINITY);
}

TEST(Coercion, ContainerKeysReadAsNumbers) {
    // The string "1" and the number 1 name the same container; one is kept.
    const auto c = character(R"(bags = { ["1"] = { size = 4 }, [1] = { size = 8 }, [" 0x10 "] = { size = 2 },
        [2.9] = { size = 6 }, ["x"] = { size = 1 }, [3] = "not a table" },
        bank = { [-1] = { size = 28, items = { [1] = { id = 2589, count = 7 } } } })");
    // Six entries make four containers: "1" and 1 fall together, " 0x10 " gives 16, 2.9 gives 2,
    // "x" gives 0, and the entry under 3 is dropped because it is not a table. Unlike integer
    // fields, keys accept numeric text, with spaces around it or in hexadecimal.
    EXPECT_EQ(c.Bags.size(), 4u);
    ASSERT_EQ(c.Bags.count(1), 1u);
    // Which of the two sizes wins is left open, so either passes, but a mixture or a default does
    // not.
    EXPECT_TRUE(c.Bags.at(1).Size == 4 || c.Bags.at(1).Size == 8);
    EXPECT_EQ(c.Bags.at(16).Size, 2);
    EXPECT_EQ(c.Bags.at(2).Size, 6);
    EXPECT_EQ(c.Bags.at(0).Size, 1);  // a key that does not read as a number gives 0
    EXPECT_EQ(c.Bags.count(3), 0u);
    ASSERT_EQ(c.Bank.count(-1), 1u);
    EXPECT_EQ(c.Bank.at(-1).Items.at(1).ID, 2589);
    EXPECT_EQ(c.Bank.at(-1).Items.at(1).Count, 7);
}

TEST(Coercion, AuctionPriceIsOptional) {
    const auto c = character(R"(bags = { [0] = { size = 3, items = {
        [1] = { id = 1 }, [2] = { id = 2, auctionPrice = 0 }, [3] = { id = 3, auctionPrice = "5" },
        [4] = { id = 4, auctionPrice = 99.9, link = 5, name = "N" }, [5] = 7 } } })");
    const auto& items = c.Bags.at(0).Items;
    // The plain number in slot 5 is no item table, so it is dropped rather than kept as an empty
    // item.
    ASSERT_EQ(items.size(), 4u);
    // No price and a price of 0 are different answers. Text such as "5" counts as no price,
    // whereas a required integer field would turn it into 0.
    EXPECT_FALSE(items.at(1).AuctionPrice.has_value());
    EXPECT_EQ(items.at(2).AuctionPrice, 0);
    EXPECT_FALSE(items.at(3).AuctionPrice.has_value());
    EXPECT_EQ(items.at(4).AuctionPrice, 99);
    EXPECT_EQ(items.at(4).Link, "5");
    EXPECT_EQ(items.at(4).Name, "N");
}

TEST(Coercion, GuildNeedsAName) {
    EXPECT_FALSE(character("guild = { rank = \"Officer\" }").Guild.has_value());
    // An empty name counts as none, and the whole guild is dropped with its rank. A numeric name
    // is enough, as 42 below becomes "42".
    EXPECT_FALSE(character("guild = { name = \"\", rank = \"Officer\" }").Guild.has_value());
    EXPECT_FALSE(character("guild = \"Knights\"").Guild.has_value());
    const auto g = character("guild = { name = 42, rank = \"Officer\", rankIndex = 1.5 }").Guild;
    ASSERT_TRUE(g.has_value());
    EXPECT_EQ(g->Name, "42");
    EXPECT_EQ(g->Rank, "Officer");
    EXPECT_EQ(g->RankIndex, 1);
}

TEST(Coercion, SpecTreesAndNullables) {
    const auto s = character(R"(spec = { activeSpec = 2, totalPoints = 61, primaryTreeName = 3,
        trees = { [1] = { name = "Arms", points = 41, icon = "Ability_Warrior" }, [2] = { name = "Fury" }, [3] = false } })")
                       .Spec;
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->ActiveSpec, 2);
    EXPECT_EQ(s->TotalPoints, 61);
    EXPECT_FALSE(s->PrimaryTree.has_value());
    EXPECT_FALSE(s->PrimaryTreeName.has_value());  // a number is not accepted here
    // The third tree is false rather than a table and is left out. Fury stays although it has only
    // a name, with its points at 0.
    ASSERT_EQ(s->Trees.size(), 2u);
    EXPECT_EQ(s->Trees.at(1), (model::TalentTree{"Arms", 41, "Ability_Warrior"}));
    EXPECT_EQ(s->Trees.at(2).Points, 0);

    // The counterpart to the absent values above: a number is cut to 1, and a name given as text
    // is accepted.
    const auto named = character("spec = { primaryTree = 1.7, primaryTreeName = \"Arms\" }").Spec;
    EXPECT_EQ(named->PrimaryTree, 1);
    EXPECT_EQ(named->PrimaryTreeName, "Arms");
    // Where a table is expected, any other value leaves the optional empty instead of producing
    // one filled with defaults.
    EXPECT_FALSE(character("spec = 5, combatStats = \"x\"").Spec.has_value());
    EXPECT_FALSE(character("combatStats = \"x\"").CombatStats.has_value());
}

TEST(Coercion, EquipmentProfessionsAndCooldowns) {
    const auto c = character(R"(
        equipment = { [1] = { id = 32235, link = "[Cursed Vision]", name = "Cursed Vision" }, ["16"] = { id = 5 }, [2] = 3 },
        professions = { Tailoring = { skill = 375, maxSkill = 375, icon = "Trade_Tailoring" }, [7] = { skill = 1 }, Mining = 5 },
        cooldowns = { Mooncloth = { spellId = 26751, readyAt = 1700000000, remaining = 30.5, ready = 1 },
                      Transmute = { ready = true } })");
    // Slot keys are read as numbers, so "16" is slot 16, and the plain 3 in slot 2 is skipped.
    ASSERT_EQ(c.Equipment.size(), 2u);
    EXPECT_EQ(c.Equipment.at(1), (model::EquipmentSlot{32235, "[Cursed Vision]", "Cursed Vision"}));
    EXPECT_EQ(c.Equipment.at(16).ID, 5);
    ASSERT_EQ(c.Professions.size(), 2u);
    EXPECT_EQ(c.Professions.at("Tailoring"), (model::Profession{375, 375, "Trade_Tailoring"}));
    // Profession keys go the other way from slot keys: they are text, so the number 7 is filed
    // under "7". Mining is missing from the count because its value is not a table.
    EXPECT_EQ(c.Professions.at("7").Skill, 1);
    EXPECT_EQ(c.Cooldowns.at("Mooncloth"), (model::Cooldown{26751, 1700000000, 30, false}));  // 1 is not a boolean
    EXPECT_TRUE(c.Cooldowns.at("Transmute").Ready);
}

TEST(Coercion, CharacterEntriesAndKeys) {
    const auto account = mustRead(R"(VelmoraDB = { characters = {
        [true] = { name = "Bool" }, [5] = { name = "Five" }, [2.5] = { name = "Half" },
        Skipped = "not a table", Empty = {} } })");
    // Four of the five entries are tables. Their keys become text, so 5 is "5" and 2.5 is "2.5",
    // while a boolean key has no text form here and ends up as the empty string.
    ASSERT_EQ(account.Characters.size(), 4u);
    EXPECT_EQ(account.Characters.at("")->Name, "Bool");
    EXPECT_EQ(account.Characters.at("5")->Name, "Five");
    EXPECT_EQ(account.Characters.at("2.5")->Name, "Half");
    const auto& empty = *account.Characters.at("Empty");
    // An empty table still makes a character, equal to a default one. The name therefore comes
    // only from the name field and is not filled in from the key.
    EXPECT_EQ(empty, model::Character{});
    EXPECT_TRUE(empty.Bags.empty());
    EXPECT_FALSE(empty.Guild.has_value());
}

TEST(Coercion, TopLevelFields) {
    const auto account = mustRead(R"(VelmoraDB = { lastSync = 1700000000.9, addonVersion = 1.5, extra = { 1, 2 },
        characters = { A = { money = 100 }, B = { money = 250 } } })");
    EXPECT_EQ(account.LastSync, 1700000000);
    EXPECT_EQ(account.AddonVersion, "");  // a number is not accepted here
    // Not a field of the file but the sum of the characters' money, 100 + 250.
    EXPECT_EQ(account.TotalGold, 350);
    EXPECT_FALSE(account.AHPrices.has_value());
    EXPECT_EQ(mustRead("VelmoraDB = { addonVersion = \"1.4.2\" }").AddonVersion, "1.4.2");
    // The wrong type is handled to suit the field: the optional scan stays absent, and the
    // character map is simply empty.
    EXPECT_FALSE(mustRead("VelmoraDB = { ahPrices = 5 }").AHPrices.has_value());
    EXPECT_TRUE(mustRead("VelmoraDB = { characters = 5 }").Characters.empty());
}

TEST(Coercion, AuctionScan) {
    const auto empty = mustRead(R"(VelmoraDB = { ahPrices = { scanTime = 500, realm = "Dreamscythe", faction = "Horde" } })");
    // A scan without an items table still counts as a scan, with its time, realm and faction kept
    // and no items.
    ASSERT_TRUE(empty.AHPrices.has_value());
    EXPECT_EQ(empty.AHPrices->ScanTime, 500);
    EXPECT_EQ(empty.AHPrices->Realm, "Dreamscythe");
    EXPECT_EQ(empty.AHPrices->Faction, "Horde");
    EXPECT_TRUE(empty.AHPrices->Items.empty());

    const auto account = mustRead(R"(VelmoraDB = { ahPrices = { items = {
        [21877] = { name = "Netherweave Cloth", category = "Trade Goods", subCategory = "Cloth", icon = "INV_Fabric",
                    quality = 1, price = 1200.7, lastUpdate = 1700000000, source = "scan", needsEnrichment = true,
                    history = { ["2024-03-01"] = 1100, ["2024-03-02"] = "1500", ["2024-03-03"] = "lots",
                                ["2024-03-04"] = 0, [7] = 3, ["2024-03-05"] = 99.9, ["2024-03-06"] = {} } },
        ["0x10"] = { }, [5] = "skipped" } } })");
    const auto& items = account.AHPrices->Items;
    // The keys 21877 and "0x10" give two items, and the text under 5 is skipped. The ItemID
    // checked below comes from the key, since no entry carries an id of its own.
    ASSERT_EQ(items.size(), 2u);
    const auto& cloth = items.at(21877);
    EXPECT_EQ(cloth.ItemID, 21877);
    EXPECT_EQ(cloth.Name, "Netherweave Cloth");
    EXPECT_EQ(cloth.Category, "Trade Goods");
    EXPECT_EQ(cloth.SubCategory, "Cloth");
    EXPECT_EQ(cloth.Icon, "INV_Fabric");
    EXPECT_EQ(cloth.Quality, 1);
    EXPECT_EQ(cloth.CurrentPrice, 1200);
    EXPECT_EQ(cloth.LastUpdate, 1700000000);
    EXPECT_EQ(cloth.Source, "scan");
    EXPECT_TRUE(cloth.NeedsEnrichment);
    // History is more lenient than the integer fields: the text "1500" is read as 1500. What
    // cannot be read, such as "lots" or a table, stays in the map as 0 instead of being dropped,
    // so all seven dates remain. The key 7 becomes "7", and 99.9 is cut to 99.
    const std::map<std::string, int64_t> history = {{"2024-03-01", 1100}, {"2024-03-02", 1500}, {"2024-03-03", 0},
                                                    {"2024-03-04", 0},    {"7", 3},             {"2024-03-05", 99},
                                                    {"2024-03-06", 0}};
    EXPECT_EQ(cloth.History, history);
    const auto& bare = items.at(16);
    EXPECT_EQ(bare.ItemID, 16);
    EXPECT_TRUE(bare.History.empty());
    EXPECT_FALSE(bare.NeedsEnrichment);
}

TEST(Coercion, GameTextsKeepTheirBytes) {
    // Texts are taken as written, invalid UTF-8 included; JSON encoding replaces it later.
    const auto c = character("name = \"Z\\195\\188lja\", realm = \"Bad\\255\", class = \"a\\0b\"");
    // Lua's escapes are decimal, so \195\188 are the bytes C3 BC, the UTF-8 form of one letter.
    // The lone byte 255 is never valid in UTF-8 and must still come through.
    EXPECT_EQ(c.Name, "Z\xC3\xBClja");
    EXPECT_EQ(c.Realm, "Bad\xFF");
    // The length is given because a string built from the bare literal would end at the zero byte
    // and hold only "a".
    EXPECT_EQ(c.Class, std::string("a\0b", 3));
}

}  // namespace
}  // namespace velmora::savedvars
