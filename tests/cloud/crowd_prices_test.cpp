/*
 * Checks the crowd price cache and the choice of realm and faction that feeds it. Prices are
 * requested through a real client from a FakeCloud, while a manual clock moves time forward, so
 * expiry is tested without waiting. Counting the recorded requests shows whether an answer came
 * from the cache or from the service. The last test needs neither server nor clock: it builds
 * accounts in memory and asks which realm and faction they point to.
 */
#include "cloud/crowd_prices.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cloud/client.hpp"
#include "cloud/fake_cloud.hpp"
#include "model/account.hpp"
#include "support/temp_dir.hpp"

namespace velmora::crowd {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::FakeCloud;

// Builds a service reply in its snake_case form. The report counts 12, 40 and 3 are out of order
// relative to the item keys, which makes the sorting visible, and itemCount can be set apart from
// the three items actually listed.
std::string answer(const std::string& realm, const std::string& faction, int itemCount = 3) {
    return json{{"realm", realm},
                {"faction", faction},
                {"item_count", itemCount},
                {"last_aggregation", "2024-05-01T10:00:00Z"},
                {"items",
                 {{"1", {{"item_id", 1}, {"item_name", "Copper Ore"}, {"avg_price", 10}, {"num_reports", 12}}},
                  {"2", {{"item_id", 2}, {"item_name", "Tin Ore"}, {"avg_price", 20}, {"num_reports", 40}}},
                  {"3", {{"item_id", 3}, {"item_name", "Iron Ore"}, {"avg_price", 30}, {"num_reports", 3}}}}}}
        .dump();
}

// In the member types below, cloud:: still names the namespace although a member is called cloud,
// because a name before :: is looked up only among namespaces and types.
class CrowdTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The count of 77 disagrees with the three items on purpose: tests can then tell the
        // service's number from one computed from the list.
        cloud.on("GET", "/api/analytics/crowd/prices/Pyrewood%20Village/Alliance",
                 {.body = answer("Pyrewood Village", "Alliance", 77)});
        cloud.on("GET", "/api/analytics/crowd/prices/Pyrewood%20Village/Horde",
                 {.body = answer("Pyrewood Village", "Horde")});
    }
    size_t requests() const { return cloud.requests().size(); }

    // Order matters: the client takes its URL from cloud, and the cache is constructed from clock,
    // so each must be declared after what it uses.
    FakeCloud cloud;
    cloud::Client client{cloud.url(), 10s};
    ManualClock clock;
    CrowdCache cache{clock};
};

// Follows one entry through time: fetched at 0 s, served from memory at 100 s, fetched again at
// 300 s. The request count goes 1, 1, 2.
TEST_F(CrowdTest, FreshAnswersComeFromTheCacheForFiveMinutes) {
    velmora::testing::LogCapture logs;
    auto first = cache.pricesFor(&client, "Pyrewood Village", "Alliance");
    ASSERT_TRUE(first) << first.error().message();
    EXPECT_EQ(first->CacheAge, 0);
    EXPECT_EQ(first->ItemCount, 77);
    EXPECT_EQ(requests(), 1u);
    EXPECT_TRUE(logs.contains("[CrowdPrices] Fetching fresh data for Pyrewood Village-Alliance"));
    EXPECT_TRUE(logs.contains("[CrowdPrices] Cached 77 items for Pyrewood Village-Alliance"));

    clock.advance(100);
    auto second = cache.pricesFor(&client, "Pyrewood Village", "Alliance");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->CacheAge, 100);
    EXPECT_EQ(requests(), 1u);
    EXPECT_TRUE(logs.contains("[CrowdPrices] Using cached data (age: 100s)"));

    // 100 + 200 lands exactly on 300 s, and a new fetch is expected, so an entry is fresh only
    // while its age is strictly below five minutes.
    clock.advance(200);
    auto third = cache.pricesFor(&client, "Pyrewood Village", "Alliance");
    ASSERT_TRUE(third);
    EXPECT_EQ(third->CacheAge, 0);
    EXPECT_EQ(requests(), 2u);
}

// The cache has a single slot. Alliance, Horde, Alliance costs three requests although no time
// passes, because storing Horde discards the first answer.
TEST_F(CrowdTest, AnotherPairReplacesTheCache) {
    ASSERT_TRUE(cache.pricesFor(&client, "Pyrewood Village", "Alliance"));
    ASSERT_TRUE(cache.pricesFor(&client, "Pyrewood Village", "Horde"));
    EXPECT_EQ(cache.cachedFor("Pyrewood Village", "Alliance"), nullptr);
    ASSERT_NE(cache.cachedFor("Pyrewood Village", "Horde"), nullptr);
    EXPECT_EQ(cache.cachedFor("pyrewood village", "Horde"), nullptr);  // exact match only
    ASSERT_TRUE(cache.pricesFor(&client, "Pyrewood Village", "Alliance"));
    EXPECT_EQ(requests(), 3u);
}

TEST_F(CrowdTest, StaleAnswerWhenTheServiceFails) {
    velmora::testing::LogCapture logs;
    ASSERT_TRUE(cache.pricesFor(&client, "Pyrewood Village", "Alliance"));
    // Remembers the address of the entry, so that the later comparison proves it is the same
    // object and not an equal copy.
    const auto kept = cache.cachedFor("Pyrewood Village", "Alliance");
    // 1200 s is well past the 300 s limit, so a fetch is attempted first. The old data is returned
    // only because that fetch fails, with its true age so that a caller can show how stale it is.
    clock.advance(20 * 60);
    cloud.on("GET", "/api/analytics/crowd/prices/Pyrewood%20Village/Alliance", {.status = 500});
    auto stale = cache.pricesFor(&client, "Pyrewood Village", "Alliance");
    ASSERT_TRUE(stale) << stale.error().message();
    EXPECT_EQ(stale->CacheAge, 1200);
    EXPECT_EQ(stale->ItemCount, 77);
    EXPECT_TRUE(logs.contains("[CrowdPrices] Fetch failed, using stale cache: API returned status 500"));
    EXPECT_EQ(cache.cachedFor("Pyrewood Village", "Alliance"), kept);  // a failure never clears it

    // The fallback applies to the same pair only. Alliance is still cached at this point, but a
    // failed Horde request must return an error and not the other faction's prices.
    cloud.on("GET", "/api/analytics/crowd/prices/Pyrewood%20Village/Horde", {.status = 500});
    auto none = cache.pricesFor(&client, "Pyrewood Village", "Horde");
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().message(), "failed to fetch crowd prices: API returned status 500");

    // The temporary FakeCloud is destroyed at the end of this declaration, so the client is left
    // with an address where nothing listens.
    cloud::Client down(FakeCloud().url(), 5s);
    // Two prefixes are stacked: the cache adds "failed to fetch crowd prices" to the client's own
    // "failed to get crowd prices". A status failure, as above, carries only the cache's.
    EXPECT_EQ(cache.pricesFor(&down, "Other", "Horde").error().message(),
              "failed to fetch crowd prices: failed to get crowd prices: Couldn't connect to server");
    EXPECT_EQ(cache.pricesFor(nullptr, "R", "F").error().message(), "API client not initialized");
}

// The keyed items become a list ordered by number of reports, highest first: 40, 12, 3. The
// position in that list therefore says nothing about the item id.
TEST_F(CrowdTest, ConversionSortsByReportsAndKeepsTheServiceCount) {
    auto data = cache.pricesFor(&client, "Pyrewood Village", "Alliance");
    ASSERT_TRUE(data);
    ASSERT_EQ(data->Items.size(), 3u);
    EXPECT_EQ(data->Items[0].NumReports, 40);
    EXPECT_EQ(data->Items[1].NumReports, 12);
    EXPECT_EQ(data->Items[2].NumReports, 3);
    EXPECT_EQ(data->Items[0].ItemName, "Tin Ore");
    // The output uses camelCase keys, unlike the service. Prices that the reply did not contain
    // appear as 0 and the date as an empty string; they are not left out.
    EXPECT_EQ(json(*data)["items"][0], json::parse(R"({"itemId":2,"itemName":"Tin Ore","minPrice":0,"maxPrice":0,
        "avgPrice":20,"medianPrice":0,"numReports":40,"lastUpdated":""})"));
    // With the items removed, the remaining object can be compared as a whole, so an unexpected
    // extra key would be noticed too.
    json whole = json(*data);
    whole.erase("items");
    EXPECT_EQ(whole, json::parse(R"({"realm":"Pyrewood Village","faction":"Alliance","itemCount":77,
        "lastAggregation":"2024-05-01T10:00:00Z","cacheAge":0})"));
    // No items must still give an empty array, not null, so that a consumer can iterate without a
    // special case.
    EXPECT_EQ(json(convertCrowdPrices({}, 5))["items"], json::array());
}

model::CharacterPtr character(std::string realm, std::string faction) {
    auto c = std::make_shared<model::Character>();
    c->Name = "X";
    c->Realm = std::move(realm);
    c->Faction = std::move(faction);
    return c;
}

// A scan is used only if it has both realm and faction; otherwise a character with both is taken.
// The two sources are never mixed: a scan of R1 without a faction plus a character on R2 Alliance
// gives R2 Alliance, not R1 Alliance.
TEST(CrowdRealmFaction, FromTheScanElseFromACharacter) {
    struct Case {
        std::string name;
        // An absent scan and a scan with an empty faction are separate inputs, hence the optional
        // around the pair.
        std::optional<std::pair<std::string, std::string>> scan;
        std::vector<std::pair<std::string, std::string>> characters;
        std::string realm, faction;  // empty: not detected
    };
    const std::vector<Case> cases = {
        {"scan", std::pair{"R1", "Horde"}, {{"R2", "Alliance"}}, "R1", "Horde"},
        {"scan without faction", std::pair{"R1", ""}, {{"", "Horde"}, {"R2", "Alliance"}}, "R2", "Alliance"},
        {"no scan", std::nullopt, {{"R3", "Horde"}}, "R3", "Horde"},
        {"nobody has a faction", std::pair{"R1", ""}, {{"R2", ""}, {"R3", ""}}, "", ""},
        {"empty", std::nullopt, {}, "", ""},
    };
    for (const auto& c : cases) {
        model::AccountData account;
        if (c.scan) {
            account.AHPrices.emplace();
            account.AHPrices->Realm = c.scan->first;
            account.AHPrices->Faction = c.scan->second;
        }
        int n = 0;
        // At most one character per case has both values, so the expected result does not depend
        // on the order in which the characters are visited.
        for (const auto& [realm, faction] : c.characters) account.Characters["c" + std::to_string(n++)] = character(realm, faction);
        auto found = crowdRealmFaction(account);
        if (c.realm.empty()) {
            ASSERT_FALSE(found) << c.name;
            EXPECT_EQ(found.error().message(), "realm/faction not detected - run an Auctionator scan first");
        } else {
            ASSERT_TRUE(found) << c.name;
            EXPECT_EQ(*found, (std::pair{c.realm, c.faction})) << c.name;
        }
    }
}

}  // namespace
}  // namespace velmora::crowd
