/*
 * Exercises the cached account, which is kept as a single row: reading it before anything is
 * stored, deciding whether newer data may replace it, and returning long text unchanged. The
 * replacement test runs a table of cases, each storing an old summary, then a fresh one at a later
 * clock time, and checks both the store's answer and the raw columns.
 */
#include "store_fixture.hpp"

namespace velmora::store::testing {
namespace {

TEST_F(StoreTest, NoCachedAccountReadsEmpty) {
    open();
    auto cached = db->GetCachedAccountData().value();
    EXPECT_EQ(cached.DataJSON, "");
    EXPECT_EQ(cached.LastUpdated, 0);
}

TEST_F(StoreTest, CacheReplacementRule) {
    struct Case {
        const char* name;
        std::optional<AccountSummary> cached;
        AccountSummary fresh;
        bool replaced;
    };
    // Figures are gold, characters and auction items. The fresh data is turned away when its gold
    // is exactly 0, the cached gold is above 0 and neither count has grown. Against {500, 3, 10},
    // {0, 2, 0} is refused but {0, 4, 10} is stored, as 4 > 3. Negative gold counts as gold in
    // fresh data, yet does not protect cached data.
    const Case cases[] = {
        {"nothing cached", std::nullopt, {0, 0, 0}, true},
        {"zero gold, same counts", AccountSummary{500, 3, 10}, {0, 3, 10}, false},
        {"zero gold, fewer counts", AccountSummary{500, 3, 10}, {0, 2, 0}, false},
        {"zero gold, one more character", AccountSummary{500, 3, 10}, {0, 4, 10}, true},
        {"zero gold, one more scan item", AccountSummary{500, 3, 10}, {0, 3, 11}, true},
        {"less gold but not zero", AccountSummary{500, 3, 10}, {1, 1, 0}, true},
        {"negative gold counts as gold", AccountSummary{500, 3, 10}, {-7, 1, 0}, true},
        {"cached has no gold", AccountSummary{0, 3, 10}, {0, 1, 0}, true},
        {"cached has negative gold", AccountSummary{-1, 3, 10}, {0, 1, 0}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own store, or the row left by the case before would be the cached
        // one.
        TempStore store;
        store.clock.set(1000);
        auto& database = store.open();
        if (c.cached) {
            ASSERT_TRUE(database.CacheAccountData(*c.cached, R"({"old":true})"));
        }
        store.clock.set(2000);
        // A refused replacement also reports success; only the text and the time, still 1000, show
        // that the old row was kept.
        ASSERT_TRUE(database.CacheAccountData(c.fresh, R"({"new":true})"));
        auto stored = database.GetCachedAccountData().value();
        EXPECT_EQ(stored.DataJSON, c.replaced ? R"({"new":true})" : R"({"old":true})");
        EXPECT_EQ(stored.LastUpdated, c.replaced ? 2000 : 1000);
        RawFile raw(store.dbFile());
        EXPECT_EQ(raw.integer("SELECT count(*) FROM cached_account_data"), 1);
        auto expect = c.replaced ? c.fresh : *c.cached;
        EXPECT_EQ(raw.integer("SELECT total_gold FROM cached_account_data"), expect.TotalGold);
        EXPECT_EQ(raw.integer("SELECT character_count FROM cached_account_data"), expect.CharacterCount);
        EXPECT_EQ(raw.integer("SELECT ah_item_count FROM cached_account_data"), expect.AHItemCount);
    }
}

TEST_F(StoreTest, CacheKeepsLargeTextExactly) {
    open();
    std::string json = "{\"characters\":{\"A\":\"";
    for (int i = 0; i < 200'000; ++i) json += static_cast<char>('a' + i % 26);
    // Ends the 200,000 letters with a two-byte UTF-8 character, so a change of encoding would show
    // as well as a cut.
    json += "\xc3\xa9\"}}";
    ASSERT_TRUE(db->CacheAccountData({10, 1, 0}, json));
    EXPECT_EQ(db->GetCachedAccountData().value().DataJSON, json);
}

}  // namespace
}  // namespace velmora::store::testing
