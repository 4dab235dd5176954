/*
 * Checks how account data is turned into JSON text and read back. Two builders make a character
 * and an account whose optional values are variously set, zero and empty. Some tests write these
 * with toJson and either read the text back with fromJson for comparison or parse it with
 * nlohmann::json to look at single members. Others hand fromJson literal text and check the
 * values, or the error it returns in place of a result. Text and numbers that JSON cannot hold
 * must be replaced while writing.
 */
#include <cmath>
#include <limits>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "model/account_json.hpp"
#include "model/account_json_value.hpp"

namespace velmora::model {
namespace {

using nlohmann::json;

// The values cover the cases the writer treats differently: an item price that is unset, 1200 or
// 0, an icon that is set or empty, and a negative map key. Changing one of them can break the
// literal checks in WritesTheDocumentedMembers.
Character fullCharacter() {
    Character c;
    c.Name = "Arwen";
    c.Realm = "Dreamscythe";
    c.Class = "PRIEST";
    c.Race = "Human";
    c.Level = 70;
    c.Faction = "Alliance";
    c.Money = 1234567;
    // The trailing {} leaves the Hearthstone's auction price unset, which must be omitted on
    // writing, unlike the price of 0 in the bank bag below.
    c.Bags[0] = Bag{16, {{1, BagItem{6948, 1, "|cffffffff|Hitem:6948|h[Hearthstone]|h|r", "Hearthstone", {}}},
                         {3, BagItem{21877, 20, "[Netherweave Cloth]", "Netherweave Cloth", 1200}}}};
    c.Bank[-1] = Bag{28, {{5, BagItem{2589, 7, "[Linen Cloth]", "Linen Cloth", 0}}}};
    // A bag with 14 slots and no items, so the round trip also covers an empty item map inside a
    // bag that exists.
    c.Bank[5] = Bag{14, {}};
    c.BankLastUpdate = 1700000500;
    c.Equipment[1] = EquipmentSlot{32235, "[Cursed Vision]", "Cursed Vision of Sargeras"};
    c.Professions["Tailoring"] = Profession{375, 375, "Trade_Tailoring"};
    c.Professions["Enchanting"] = Profession{300, 375, ""};
    c.Cooldowns["Spellcloth"] = Cooldown{31373, 1700090000, 86000, false};
    c.Guild = Guild{"Knights", "Officer", 1};
    SpecInfo spec;
    spec.ActiveSpec = 1;
    spec.Trees[1] = TalentTree{"Discipline", 41, "Spell_Holy_WordFortitude"};
    spec.Trees[2] = TalentTree{"Holy", 20, ""};
    spec.PrimaryTree = 1;
    spec.PrimaryTreeName = "Discipline";
    spec.TotalPoints = 61;
    c.Spec = spec;
    // Only four stats are set; the others keep their defaults and must still appear in the output.
    CombatStats stats;
    stats.BonusHealing = 1800;
    stats.SpellCritPercent = 14.25;
    stats.MP5 = 120.5;
    stats.Mana = 12000;
    c.CombatStats = stats;
    c.LastUpdate = 1700000000;
    return c;
}

// Pairs the full character with one that has nothing but a name, so that both extremes go through
// the same round trip.
AccountData fullAccount() {
    AccountData a;
    a.Characters["Arwen-Dreamscythe"] = std::make_shared<const Character>(fullCharacter());
    Character bare;
    bare.Name = "Bare";
    a.Characters["Bare-Dreamscythe"] = std::make_shared<const Character>(bare);
    // Must come after both characters are added, because it derives TotalGold from them: 1234567
    // from Arwen and nothing from Bare.
    a.CalculateTotals();
    a.LastSync = 1700000600;
    a.AddonVersion = "1.4.2";
    AHPrices prices;
    prices.ScanTime = 1700000700;
    prices.Realm = "Dreamscythe";
    prices.Faction = "Alliance";
    AHItem item;
    item.ItemID = 21877;
    item.Name = "Netherweave Cloth";
    item.Category = "Trade Goods";
    item.SubCategory = "Cloth";
    item.Icon = "INV_Fabric_Netherweave";
    item.Quality = 1;
    item.CurrentPrice = 1200;
    item.LastUpdate = 1700000700;
    // The second day has a price of 0, which must be written as a number and not dropped as if it
    // were empty.
    item.History = {{"2024-03-01", 1100}, {"2024-03-02", 0}};
    item.Source = "scan";
    item.NeedsEnrichment = true;
    prices.Items[21877] = item;
    // Only the id is set here, so this item shows which empty members are left out and which are
    // written anyway.
    AHItem plain;
    plain.ItemID = 5;
    prices.Items[5] = plain;
    a.AHPrices = prices;
    return a;
}

TEST(AccountJson, RoundTripsEveryField) {
    const auto account = fullAccount();
    auto back = fromJson(toJson(account));
    ASSERT_TRUE(back.has_value()) << back.error().message();
    // Reading creates new Character objects behind new pointers, so this holds only because
    // account equality compares the characters themselves and not their addresses.
    EXPECT_EQ(*back, account);
    EXPECT_EQ(back->Characters.at("Arwen-Dreamscythe")->Bank.count(-1), 1u);
}

TEST(AccountJson, WritesTheDocumentedMembers) {
    // The text is parsed by the JSON library directly and not by fromJson, so an error made alike
    // in writing and reading cannot hide here.
    const json j = json::parse(toJson(fullAccount()));
    EXPECT_EQ(j["totalGold"], 1234567);
    EXPECT_EQ(j["addonVersion"], "1.4.2");
    // Indexing a const json with a key that does not exist is undefined behaviour in
    // nlohmann::json, so absent members are tested with contains().
    const json& arwen = j["characters"]["Arwen-Dreamscythe"];
    // Integer-keyed maps are objects keyed by decimal text.
    EXPECT_TRUE(arwen["bank"].contains("-1"));
    EXPECT_EQ(arwen["bank"]["-1"]["items"]["5"]["auctionPrice"], 0);  // present zero stays
    EXPECT_FALSE(arwen["bags"]["0"]["items"]["1"].contains("auctionPrice"));
    EXPECT_EQ(arwen["bags"]["0"]["items"]["3"]["auctionPrice"], 1200);
    EXPECT_EQ(arwen["equipment"]["1"]["name"], "Cursed Vision of Sargeras");
    EXPECT_EQ(arwen["professions"]["Tailoring"]["maxSkill"], 375);
    EXPECT_FALSE(arwen["professions"]["Enchanting"].contains("icon"));
    EXPECT_EQ(arwen["cooldowns"]["Spellcloth"]["spellId"], 31373);
    EXPECT_EQ(arwen["guild"]["rankIndex"], 1);
    EXPECT_EQ(arwen["spec"]["primaryTreeName"], "Discipline");
    EXPECT_FALSE(arwen["spec"]["trees"]["2"].contains("icon"));
    // The whole set of 28 stats is written once CombatStats exists, including those never
    // assigned, such as mp5NotCasting at 0.0 below.
    EXPECT_EQ(arwen["combatStats"].size(), 28u);
    EXPECT_EQ(arwen["combatStats"]["mp5"], 120.5);
    EXPECT_EQ(arwen["combatStats"]["mp5NotCasting"], 0.0);
    EXPECT_EQ(arwen["bankLastUpdate"], 1700000500);

    const json& item = j["ahPrices"]["items"]["21877"];
    EXPECT_EQ(item["itemId"], 21877);
    EXPECT_EQ(item["currentPrice"], 1200);
    EXPECT_EQ(item["history"]["2024-03-02"], 0);
    EXPECT_EQ(item["needsEnrichment"], true);
    const json& plain = j["ahPrices"]["items"]["5"];
    EXPECT_FALSE(plain.contains("subCategory"));
    EXPECT_FALSE(plain.contains("icon"));
    // An empty history stays as an empty object and an empty name as an empty string, while an
    // empty icon or subcategory is omitted.
    EXPECT_EQ(plain["history"], json::object());
    EXPECT_EQ(plain["name"], "");
}

TEST(AccountJson, EmptyMembersAreOmittedAndNullablesWrittenAsNull) {
    Character bare;
    // A default SpecInfo differs from no SpecInfo: the spec object is then written, with null for
    // its unset tree and tree name.
    bare.Spec = SpecInfo{};
    const json j = json::parse(toJson(bare));
    for (const char* absent : {"guild", "combatStats", "bank", "bankLastUpdate"}) {
        EXPECT_FALSE(j.contains(absent)) << absent;
    }
    for (const char* present : {"name", "realm", "class", "race", "level", "faction", "money", "bags",
                                "equipment", "professions", "cooldowns", "lastUpdate"}) {
        EXPECT_TRUE(j.contains(present)) << present;
    }
    EXPECT_EQ(j["bags"], json::object());
    EXPECT_TRUE(j["spec"]["primaryTree"].is_null());
    EXPECT_TRUE(j["spec"]["primaryTreeName"].is_null());

    Character noSpec;
    EXPECT_FALSE(json::parse(toJson(noSpec)).contains("spec"));

    AccountData empty;
    const json a = json::parse(toJson(empty));
    EXPECT_FALSE(a.contains("ahPrices"));
    EXPECT_EQ(a["characters"], json::object());
}

// Null counts as missing for guild, ahPrices, addonVersion and primaryTree, leaving an empty
// optional or an empty string. The bag has a size but no items member, which reads as an empty
// map.
TEST(AccountJson, ReadingIgnoresUnknownAndMissingMembers) {
    auto account = fromJson(R"({
        "characters": {"k": {"name": "Kael", "future": [1, 2], "bags": {"-1": {"size": 4}},
                             "spec": {"primaryTree": null}, "guild": null}},
        "lastSync": 7, "somethingNew": {"x": 1}, "ahPrices": null, "addonVersion": null})");
    ASSERT_TRUE(account.has_value()) << account.error().message();
    const auto& k = *account->Characters.at("k");
    EXPECT_EQ(k.Name, "Kael");
    EXPECT_EQ(k.Bags.at(-1).Size, 4);
    EXPECT_TRUE(k.Bags.at(-1).Items.empty());
    ASSERT_TRUE(k.Spec.has_value());
    EXPECT_FALSE(k.Spec->PrimaryTree.has_value());
    EXPECT_FALSE(k.Guild.has_value());
    EXPECT_EQ(account->LastSync, 7);
    EXPECT_FALSE(account->AHPrices.has_value());
    EXPECT_EQ(account->AddonVersion, "");
}

TEST(AccountJson, RejectsMembersOfTheWrongKind) {
    // Each message is the dotted path to the offending member, a colon and the reason; an error at
    // the root has no path. 9223372036854775808 is INT64_MAX + 1, so it is a whole number but
    // still does not fit.
    const struct {
        const char* json;
        const char* message;
    } cases[] = {
        {R"({"lastSync": "soon"})", "lastSync: expected an integer, got string"},
        {R"({"characters": {"k": {"money": 1.5}}})", "characters.k.money: expected an integer, got number"},
        {R"({"characters": {"k": {"bags": {"x": {}}}}})", "characters.k.bags.x: member name is not a decimal integer"},
        {R"({"characters": {"k": {"bags": {"1": {"items": {"2": {"name": 7}}}}}}})",
         "characters.k.bags.1.items.2.name: expected a string, got number"},
        {R"({"characters": []})", "characters: expected an object, got array"},
        {R"({"ahPrices": {"items": {"5": {"history": {"2024-01-01": "x"}}}}})",
         "ahPrices.items.5.history.2024-01-01: expected an integer, got string"},
        {R"({"totalGold": 9223372036854775808})", "totalGold: expected a 64-bit integer, got number"},
        {R"([1])", "expected an object, got array"},
    };
    for (const auto& c : cases) {
        auto result = fromJson(c.json);
        ASSERT_FALSE(result.has_value()) << c.json;
        EXPECT_EQ(result.error().message(), c.message);
    }
    auto broken = fromJson("{\"characters\":");
    ASSERT_FALSE(broken.has_value());
    // Only a fragment is compared, so the test does not depend on the rest of the wording for a
    // syntax error.
    EXPECT_THAT(broken.error().message(), ::testing::HasSubstr("parse error"));
}

TEST(AccountJson, DeeplyNestedInputFailsWithoutExhaustingTheStack) {
    // The brackets balance, so this is well-formed JSON and fails only for its kind. Code that
    // recursed once per level would need 200000 stack frames.
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    auto result = fromJson(deep);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(), "expected an object, got array");
    // Puts the same nesting where the bags object belongs, so that the reader meets it below the
    // root as well.
    const std::string inMember = R"({"characters": {"k": {"bags": )" + deep + "}}}";
    EXPECT_FALSE(fromJson(inMember).has_value());
}

TEST(AccountJson, IntegralFloatsAndExtremeKeysRead) {
    // 2e3 parses as a floating-point number but has no fraction, so it is accepted as 2000,
    // whereas 1.5 is rejected above. Keys may span the full 64-bit range and carry a plus sign:
    // "+7" becomes 7.
    auto account = fromJson(R"({"totalGold": 2e3, "characters": {"k": {"bags":
        {"-9223372036854775808": {"size": 1}, "+7": {}}}}})");
    ASSERT_TRUE(account.has_value()) << account.error().message();
    EXPECT_EQ(account->TotalGold, 2000);
    const auto& bags = account->Characters.at("k")->Bags;
    EXPECT_EQ(bags.count(INT64_MIN), 1u);
    EXPECT_EQ(bags.count(7), 1u);
}

TEST(AccountJson, InvalidUtf8IsReplacedAndNeverThrows) {
    Character c;
    // Neither 0xFF nor 0xFE can occur in UTF-8, so each is replaced by its own U+FFFD, the bytes
    // EF BF BD. The cut-off sequence in "Alch\xc3" gives one replacement. Map keys need the same
    // treatment as values.
    c.Name = "Bad\xff\xfeName";
    c.Professions["Alch\xc3"] = Profession{1, 2, "ic\xe2\x82"};
    AccountData a;
    a.Characters["key\x80"] = std::make_shared<const Character>(c);
    const std::string text = toJson(a);
    const json j = json::parse(text);  // valid UTF-8, or this throws
    const json& ch = j["characters"]["key\xEF\xBF\xBD"];
    EXPECT_EQ(ch["name"], "Bad\xEF\xBF\xBD\xEF\xBF\xBDName");
    EXPECT_TRUE(ch["professions"].contains("Alch\xEF\xBF\xBD"));
    // The value form is safe to dump with the strict handler too.
    EXPECT_NO_THROW((void)toJsonValue(a).dump());
}

TEST(AccountJson, NonFiniteStatsAreWrittenAsZero) {
    Character c;
    CombatStats stats;
    // JSON has no notation for NaN or infinity, and nlohmann::json would write them as null.
    stats.SpellCritPercent = std::numeric_limits<double>::quiet_NaN();
    stats.Armor = std::numeric_limits<double>::infinity();
    stats.Health = -std::numeric_limits<double>::infinity();
    stats.Mana = 5;
    c.CombatStats = stats;
    const std::string text = toJson(c);
    const json j = json::parse(text);
    EXPECT_EQ(j["combatStats"]["spellCritPercent"], 0.0);
    EXPECT_EQ(j["combatStats"]["armor"], 0.0);
    EXPECT_EQ(j["combatStats"]["health"], 0.0);
    EXPECT_EQ(j["combatStats"]["mana"], 5.0);
    // This character has no spec, whose unset members are legitimately null, so a null anywhere in
    // the text would come from a stat.
    EXPECT_EQ(text.find("null"), std::string::npos);
}

}  // namespace
}  // namespace velmora::model
