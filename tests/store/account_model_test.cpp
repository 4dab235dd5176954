/*
 * Checks what the store makes of a whole account model instead of ready figures: the cached JSON
 * with its summary columns, and one gold snapshot per character plus a total. A shared sample
 * account feeds both tests, which write through the store and check the columns with direct SQL on
 * the same file. The last test needs no database and pins the JSON form of the store's records.
 */
#include "model/account.hpp"
#include "model/account_json.hpp"
#include "store/records_json.hpp"
#include "store_fixture.hpp"

namespace velmora::store::testing {
namespace {

model::AccountData sampleAccount() {
    model::AccountData account;
    auto add = [&](const char* key, const char* name, int64_t money) {
        auto character = std::make_shared<model::Character>();
        character->Name = name;
        character->Money = money;
        account.Characters[key] = character;
    };
    add("Thrall-Gehennas", "Thrall", 1'000'000);
    add("Jaina-Gehennas", "Jaina", 0);
    add("Rexxar-Faerlina", "Rexxar", 42);
    // Runs after the characters are added, since the totals come from them: 1,000,000 + 0 + 42 =
    // 1,000,042, the figure both tests look for.
    account.CalculateTotals();
    model::AHPrices scan;
    scan.Items[2589] = model::AHItem{.ItemID = 2589, .Name = "Linen Cloth", .CurrentPrice = 12};
    scan.Items[21877] = model::AHItem{.ItemID = 21877, .Name = "Netherweave Cloth", .CurrentPrice = 300};
    account.AHPrices = scan;
    return account;
}

TEST_F(StoreTest, CachesTheAccountModelWithItsFigures) {
    open();
    // A null account is accepted without an error but its text is not kept: the read below gives
    // an empty string, not "{}".
    ASSERT_TRUE(db->CacheAccountData(nullptr, "{}"));
    EXPECT_EQ(db->GetCachedAccountData().value().DataJSON, "");

    auto account = sampleAccount();
    ASSERT_TRUE(db->CacheAccountData(&account, model::toJson(account)));
    RawFile raw(dbFile());
    EXPECT_EQ(raw.integer("SELECT total_gold FROM cached_account_data"), 1'000'042);
    EXPECT_EQ(raw.integer("SELECT character_count FROM cached_account_data"), 3);
    EXPECT_EQ(raw.integer("SELECT ah_item_count FROM cached_account_data"), 2);
    auto back = model::fromJson(db->GetCachedAccountData().value().DataJSON);
    ASSERT_TRUE(back) << back.error().message();
    // Parsing creates new character objects, so this holds only because equality compares what the
    // shared pointers point to, not their addresses.
    EXPECT_EQ(*back, account);
}

TEST_F(StoreTest, RecordsEveryCharactersMoneyAndTheTotal) {
    open();
    ASSERT_TRUE(db->RecordGoldSnapshot(sampleAccount()));
    RawFile raw(dbFile());
    EXPECT_EQ(raw.integer("SELECT gold FROM gold_snapshots WHERE character = 'Thrall-Gehennas'"), 1'000'000);
    EXPECT_EQ(raw.integer("SELECT gold FROM gold_snapshots WHERE character = 'Rexxar-Faerlina'"), 42);
    // Jaina has no money, so the row itself is counted: a zero balance must still be recorded.
    EXPECT_EQ(raw.integer("SELECT count(*) FROM gold_snapshots WHERE character = 'Jaina-Gehennas'"), 1);
    EXPECT_EQ(raw.integer("SELECT gold FROM gold_snapshots WHERE character = '_total_'"), 1'000'042);
}

TEST(StoreRecordsJson, KeysAsTheUserInterfaceReadsThem) {
    // The JSON library sorts object keys, so the expected text is alphabetical and not in the
    // order of the fields.
    EXPECT_EQ(nlohmann::json(GoldSnapshot{7, 1700000000, "_total_", 99}).dump(),
              R"({"character":"_total_","gold":99,"id":7,"timestamp":1700000000})");
    EXPECT_EQ(nlohmann::json(ChatSession{"s1", "Gear", 1, 2}).dump(),
              R"({"createdAt":1,"id":"s1","title":"Gear","updatedAt":2})");
    // An empty provider leaves its key out altogether; the assistant message below has one and
    // keeps it.
    EXPECT_EQ(nlohmann::json(ChatMessageRecord{3, "s1", "user", "hi", "", 5}).dump(),
              R"({"content":"hi","createdAt":5,"id":3,"role":"user","sessionId":"s1"})");
    EXPECT_EQ(nlohmann::json(ChatMessageRecord{4, "s1", "assistant", "yo", "groq", 6})["provider"], "groq");
}

}  // namespace
}  // namespace velmora::store::testing
