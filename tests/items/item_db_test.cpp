/*
 * Checks lookups, enrichment and loading of the item database, partly on the shared built-in list
 * and partly on small databases made from inline JSON. Tests on the built-in list pin real
 * entries, so they depend on the shipped data as well as on the code. The inline ones cover
 * duplicates, a failed decode and several threads asking first, and read the captured log to prove
 * that loading ran once.
 */
#include "items/item_db.hpp"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace velmora::items {
namespace {

// The caller's values that Enrich reads and overwrites through pointers; each table row holds one
// set as given and one as expected.
struct AuctionFields {
    std::string name, category, subCategory, icon;
    int64_t quality = 0;
};

TEST(ItemDatabaseTest, BuiltInListHoldsEveryShippedItem) {
    auto& db = builtIn();
    // An exact count: adding or removing a shipped item means changing this number too.
    EXPECT_EQ(db.size(), 38312u);
    auto shortsword = db.Get(25);
    ASSERT_TRUE(shortsword);
    EXPECT_EQ(shortsword->Name, "Worn Shortsword");
    EXPECT_EQ(shortsword->Icon, "inv_sword_04");
    EXPECT_EQ(shortsword->Class, "Weapon");
    EXPECT_EQ(shortsword->Subclass, "Sword");
    EXPECT_EQ(shortsword->Slot, "Main Hand");
    EXPECT_EQ(shortsword->ItemLevel, 2);
    EXPECT_EQ(shortsword->RequiredLevel, 1);
    EXPECT_EQ(shortsword->ContentPhase, 1);
    EXPECT_EQ(db.Get(3024)->Name, "BKP 2700 \"Enforcer\"");
    EXPECT_EQ(db.Get(33604)->Subclass, "");  // one of the few entries without a subclass
    EXPECT_FALSE(db.Get(26));
    EXPECT_FALSE(db.Get(-1));
}

// The text is matched exactly, so "epic" in lower case is not Epic. Whatever is not one of the six
// known names, the empty text and "Heirloom" included, counts as 1.
TEST(ItemDatabaseTest, NumericQualityFollowsTheText) {
    struct Row { const char* text; int64_t number; };
    for (auto row : {Row{"Poor", 0}, Row{"Common", 1}, Row{"Uncommon", 2}, Row{"Rare", 3}, Row{"Epic", 4},
                     Row{"Legendary", 5}, Row{"Heirloom", 1}, Row{"", 1}, Row{"epic", 1}}) {
        Item item;
        item.QualityStr = row.text;
        EXPECT_EQ(item.Quality(), row.number) << row.text;
    }
    EXPECT_EQ(builtIn().Get(38691)->Quality(), 1);  // shipped as "Heirloom"
}

// A name gives way when it is empty or "Unknown", a category when it is empty, "Unknown" or
// "Other", a subcategory or icon when it is empty, and a quality when it is 0. The result tells
// whether the ID is known, not whether a field changed: the row with only real values still
// expects true.
TEST(ItemDatabaseTest, EnrichFillsOnlyPlaceholders) {
    struct Row {
        const char* label;
        int64_t id;
        AuctionFields before;
        AuctionFields after;
        bool known;
    };
    const Row rows[] = {
        {"all placeholders", 2589, {"Unknown", "Other", "", "", 0},
         {"Linen Cloth", "Trade Goods", "Cloth", "inv_fabric_linen_01", 1}, true},
        {"empty name, Unknown category", 2589, {"", "Unknown", "", "", 0},
         {"Linen Cloth", "Trade Goods", "Cloth", "inv_fabric_linen_01", 1}, true},
        {"real values stay", 25, {"My Sword", "Weapon", "Dagger", "icon_x", 3},
         {"My Sword", "Weapon", "Dagger", "icon_x", 3}, true},
        {"lower-case other is a real category", 25, {"Worn Shortsword", "other", "", "", 0},
         {"Worn Shortsword", "other", "Sword", "inv_sword_04", 1}, true},
        {"a Poor item keeps quality 0", 39, {"", "", "", "", 0},
         {"Recruit's Pants", "Armor", "Cloth", "inv_pants_02", 0}, true},
        {"unknown ID changes nothing", 26, {"Unknown", "Other", "", "", 0}, {"Unknown", "Other", "", "", 0}, false},
    };
    for (const auto& row : rows) {
        // Enrich writes into its arguments, so it works on a copy and the row stays as declared.
        AuctionFields f = row.before;
        EXPECT_EQ(builtIn().Enrich(row.id, &f.name, &f.category, &f.subCategory, &f.icon, &f.quality), row.known)
            << row.label;
        EXPECT_EQ(f.name, row.after.name) << row.label;
        EXPECT_EQ(f.category, row.after.category) << row.label;
        EXPECT_EQ(f.subCategory, row.after.subCategory) << row.label;
        EXPECT_EQ(f.icon, row.after.icon) << row.label;
        EXPECT_EQ(f.quality, row.after.quality) << row.label;
    }
}

// A null pointer means the caller does not want that field. Even with no field given at all, the
// result still reports that the ID is known.
TEST(ItemDatabaseTest, EnrichLeavesOutFieldsNotGiven) {
    std::string name = "Unknown";
    int64_t quality = 0;
    EXPECT_TRUE(builtIn().Enrich(2589, &name, nullptr, nullptr, nullptr, &quality));
    EXPECT_EQ(name, "Linen Cloth");
    EXPECT_EQ(quality, 1);
    EXPECT_TRUE(builtIn().Enrich(2589, nullptr, nullptr, nullptr, nullptr, nullptr));
}

TEST(ItemDatabaseTest, LaterEntryWithTheSameIdWins) {
    // ID 7 occurs twice but is counted once, which makes the size 2 for three entries.
    ItemDatabase db(R"([{"itemId":7,"name":"first"},{"itemId":3,"name":"other"},{"itemId":7,"name":"second"}])");
    EXPECT_EQ(db.size(), 2u);
    EXPECT_EQ(db.Get(7)->Name, "second");
    EXPECT_EQ(db.Get(3)->Name, "other");
}

// The text breaks off inside the second entry. The complete first entry is dropped as well, so ID
// 7 is not found and Enrich leaves the name alone.
TEST(ItemDatabaseTest, FailedDecodeIsLoggedOnceAndLeavesTheListEmpty) {
    testing::LogCapture log;
    ItemDatabase db(R"([{"itemId":7,"name":"first"},{"itemId":)");
    EXPECT_FALSE(db.Get(7));
    std::string name = "Unknown";
    EXPECT_FALSE(db.Enrich(7, &name, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(name, "Unknown");
    EXPECT_EQ(db.size(), 0u);
    auto text = log.text();
    EXPECT_NE(text.find("Failed to load item database: invalid item list at byte"), std::string::npos) << text;
    // The first and the last match are at the same place only if the message occurs once, although
    // Get, Enrich and size were all called on the failed list.
    EXPECT_EQ(text.find("Failed to load"), text.rfind("Failed to load")) << "the load is not retried";
}

// No call precedes the threads, so any of the eight may be the first to need the list. Each must
// find item 2, and the log must show a single load.
TEST(ItemDatabaseTest, ConcurrentFirstCallersShareOneLoad) {
    testing::LogCapture log;
    ItemDatabase db(R"([{"itemId":1,"name":"a"},{"itemId":2,"name":"b"}])");
    std::atomic<int> found{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            if (db.Get(2)) ++found;
        });
    }
    // Joining comes before the checks so that the counter and the log are final; destroying a
    // thread that is still joinable would end the process.
    for (auto& t : threads) t.join();
    EXPECT_EQ(found.load(), 8);
    auto text = log.text();
    EXPECT_NE(text.find("Loaded 2 items into item database"), std::string::npos);
    EXPECT_EQ(text.find("Loaded"), text.rfind("Loaded"));
}

}  // namespace
}  // namespace velmora::items
