/*
 * Tests the upload of characters and auction prices to the fake cloud, both automatic through
 * syncToCloud and manual through triggerCloudSync. Each test builds an account, runs a sync, and
 * compares the recorded requests with the status that the sync object keeps. Time comes from a
 * manual clock, so the tests can step to either side of the one-minute throttle without waiting.
 * Automatic runs return nothing, so their outcome is read from status() and the log, while manual
 * runs return a result.
 */
#include "cloud/sync.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cloud/client.hpp"
#include "cloud/fake_cloud.hpp"
#include "model/account.hpp"
#include "support/temp_dir.hpp"

namespace velmora::cloud {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::FakeCloud;

constexpr const char* kCharacters = "/api/analytics/sync/characters";
constexpr const char* kPrices = "/api/analytics/sync/prices";

// Ann has most fields set, while Bob has just a name, realm and faction, which shows what is left
// out of the upload when empty. With no items there is no scan at all, so no price upload is due.
model::AccountData account(int items = 0, std::string realm = "Pyrewood Village", std::string faction = "Alliance") {
    model::AccountData data;
    auto ann = std::make_shared<model::Character>();
    ann->Name = "Ann";
    ann->Realm = "Pyrewood Village";
    ann->Faction = "Alliance";
    ann->Race = "Human";
    ann->Class = "Mage";
    ann->Level = 70;
    ann->Money = 1234567;
    ann->Professions["Tailoring"] = {375, 375, "icon"};
    auto bob = std::make_shared<model::Character>();
    bob->Name = "Bob";
    bob->Realm = "Pyrewood Village";
    bob->Faction = "Alliance";
    data.Characters["Ann-Pyrewood Village"] = ann;
    data.Characters["Bob-Pyrewood Village"] = bob;
    if (items > 0) {
        data.AHPrices.emplace();
        data.AHPrices->Realm = std::move(realm);
        data.AHPrices->Faction = std::move(faction);
        data.AHPrices->ScanTime = 1700001234;
        // Ids start at 1. Odd items get a name and even ones do not; item 1 costs 0 and the rest
        // cost id times 100, so item 2 is nameless at 200.
        for (int i = 1; i <= items; ++i) {
            model::AHItem item;
            item.ItemID = i;
            item.Name = i % 2 ? "Item " + std::to_string(i) : "";
            item.CurrentPrice = i == 1 ? 0 : i * 100;
            data.AHPrices->Items[i] = item;
        }
    }
    return data;
}

class SyncTest : public ::testing::Test {
protected:
    // Both uploads succeed and a token is set by default; tests replace just the part they want to
    // fail.
    void SetUp() override {
        cloud.on("POST", kCharacters, {.body = R"({"status":"ok","characters":2})"});
        cloud.on("POST", kPrices, {.body = R"({"status":"ok","items_received":1})"});
        client.SetAuthToken("tok");
    }
    CloudSync::MainCharacter main(std::string key = "") {
        return [key] { return key; };
    }
    CloudSync::Loader loads(model::AccountData data) {
        // The lambda owns its copy of the account, so it can be called repeatedly and after the
        // argument is gone.
        return [data] { return Result<model::AccountData>(data); };
    }

    // `client` needs the cloud's URL and `sync` is built from `clock`, so this order must stay.
    FakeCloud cloud;
    Client client{cloud.url(), 10s};
    ManualClock clock;
    CloudSync sync{clock};
};

TEST_F(SyncTest, AutomaticSyncIsThrottledToOneAttemptAMinute) {
    velmora::testing::LogCapture logs;
    sync.syncToCloud(&client, account(), main());
    EXPECT_EQ(cloud.requestsTo(kCharacters).size(), 1u);
    EXPECT_EQ(sync.status(&client), (SyncStatus{true, clock.now(), ""}));
    EXPECT_TRUE(logs.contains("[Sync] Characters synced: 2"));

    clock.advance(30);
    sync.syncToCloud(&client, account(), main());
    EXPECT_EQ(cloud.requestsTo(kCharacters).size(), 1u);
    EXPECT_TRUE(logs.contains("[Sync] Throttled - last attempt was 30 seconds ago"));

    // Together with the 30 seconds above this makes exactly 60, which already counts as a full
    // minute.
    clock.advance(30);
    sync.syncToCloud(&client, account(), main());
    EXPECT_EQ(cloud.requestsTo(kCharacters).size(), 2u);
    EXPECT_EQ(sync.status(&client).LastSync, clock.now());
}

TEST_F(SyncTest, ConcurrentLoadsLetOneSyncThrough) {
    std::vector<std::thread> threads;
    // All threads see the same clock time. Checking the throttle and recording the attempt must
    // therefore be one step, or several would upload.
    for (int i = 0; i < 8; ++i) threads.emplace_back([&] { sync.syncToCloud(&client, account(), main()); });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(cloud.requestsTo(kCharacters).size(), 1u);
}

TEST_F(SyncTest, WithoutTokenNothingHappens) {
    client.SetAuthToken("");
    sync.syncToCloud(&client, account(5), main());
    sync.syncToCloud(nullptr, account(5), main());
    EXPECT_TRUE(cloud.requests().empty());
    EXPECT_EQ(sync.status(&client), (SyncStatus{false, 0, ""}));
    // An empty error is left out of the JSON, whereas a last sync of 0 is written.
    EXPECT_EQ(json(sync.status(&client)), json::parse(R"({"isAuthenticated":false,"lastSync":0})"));
    // The automatic sync stays silent without a token; the manual one has a caller to tell, so it
    // returns an error.
    auto manual = sync.triggerCloudSync(&client, loads(account()), main());
    ASSERT_FALSE(manual);
    EXPECT_EQ(manual.error().message(), "not connected - waiting for server authentication");
    EXPECT_TRUE(cloud.requests().empty());
}

TEST_F(SyncTest, MainCharacterFlag) {
    struct Case {
        std::string main;
        bool ann, bob;
    };
    // The last case differs from Ann's key only in letter case and must match nobody.
    for (const auto& c : {Case{"Ann-Pyrewood Village", true, false}, Case{"Bob-Pyrewood Village", false, true},
                          Case{"", false, false}, Case{"ann-pyrewood village", false, false}}) {
        // Keeps at(0) below pointing at the request of this case.
        cloud.clearRequests();
        ASSERT_TRUE(syncCharactersBlocking(client, account(), c.main));
        const json sent = json::parse(cloud.requestsTo(kCharacters).at(0).body);
        ASSERT_EQ(sent.size(), 2u);
        for (const auto& character : sent) {
            EXPECT_EQ(character["isMain"], character["name"] == "Ann" ? c.ann : c.bob) << c.main;
        }
    }
    // The last case of the loop is still recorded. It matched nobody, so both characters have
    // isMain false.
    const json sent = json::parse(cloud.requestsTo(kCharacters).at(0).body);
    EXPECT_EQ(sent[0], json::parse(R"({"name":"Ann","realm":"Pyrewood Village","faction":"Alliance","race":"Human",
        "class":"Mage","level":70,"professions":{"Tailoring":{"skill":375,"maxSkill":375}},"gold":1234567,
        "isMain":false})"));
    // Empty text, zero numbers and missing professions are left out, but isMain is sent even when
    // false.
    EXPECT_EQ(sent[1], json::parse(R"({"name":"Bob","realm":"Pyrewood Village","faction":"Alliance","isMain":false})"));
}

TEST_F(SyncTest, ScanOf250ItemsIsOneRequest) {
    velmora::testing::LogCapture logs;
    sync.syncToCloud(&client, account(250), main());
    auto prices = cloud.requestsTo(kPrices);
    ASSERT_EQ(prices.size(), 1u);
    const json sent = json::parse(prices[0].body);
    EXPECT_EQ(sent["realm"], "Pyrewood Village");
    EXPECT_EQ(sent["faction"], "Alliance");
    EXPECT_EQ(sent["scanTime"], 1700001234);
    ASSERT_EQ(sent["items"].size(), 250u);
    // A price of 0 is sent, unlike the missing name of item 2 below.
    EXPECT_EQ(sent["items"][0], json::parse(R"({"itemId":1,"name":"Item 1","price":0})"));
    EXPECT_EQ(sent["items"][1], json::parse(R"({"itemId":2,"price":200})"));
    EXPECT_EQ(prices[0].header("authorization"), "Bearer tok");
    EXPECT_TRUE(logs.contains("[Sync] Prices synced: 250 items for Pyrewood Village-Alliance"));
    EXPECT_EQ(sync.status(&client).LastError, "");
}

TEST_F(SyncTest, ScanWithoutFactionIsSkippedAutomaticallyAndReportedManually) {
    velmora::testing::LogCapture logs;
    sync.syncToCloud(&client, account(3, "Pyrewood Village", ""), main());
    EXPECT_TRUE(cloud.requestsTo(kPrices).empty());
    // An automatic sync treats the skipped scan as normal and only logs it.
    EXPECT_EQ(sync.status(&client).LastError, "");
    EXPECT_TRUE(logs.contains(R"([Sync] Skipping price sync - missing realm ("Pyrewood Village") or faction (""))"));

    auto manual = sync.triggerCloudSync(&client, loads(account(3, "Pyrewood Village", "")), main());
    // The manual call still succeeds, since the characters were uploaded; the skipped prices are
    // reported in LastError.
    ASSERT_TRUE(manual) << manual.error().message();
    EXPECT_EQ(manual->LastError, "price sync skipped - missing realm or faction in scan data");
    EXPECT_TRUE(cloud.requestsTo(kPrices).empty());

    // This time the realm is missing instead of the faction, and the character upload fails too.
    // Both messages are joined with "; ", characters first.
    cloud.on("POST", kCharacters, {.status = 401});
    manual = sync.triggerCloudSync(&client, loads(account(3, "", "Horde")), main());
    ASSERT_TRUE(manual);
    EXPECT_EQ(manual->LastError,
              "character sync: authentication expired - please log in again; "
              "price sync skipped - missing realm or faction in scan data");
}

TEST_F(SyncTest, BothUploadsFailing) {
    clock.set(1'700'000'000);
    sync.syncToCloud(&client, account(), main());
    const int64_t good = clock.now();
    cloud.on("POST", kCharacters, {.status = 500});
    cloud.on("POST", kPrices, {.status = 500});
    // Ten seconds would be too soon for an automatic sync, but the manual one runs anyway.
    clock.advance(10);
    auto manual = sync.triggerCloudSync(&client, loads(account(4)), main());
    ASSERT_TRUE(manual) << manual.error().message();
    EXPECT_EQ(manual->LastError, "character sync: API returned status 500; price sync: API returned status 500");
    // A failed attempt leaves the time of the last success as it was.
    EXPECT_EQ(manual->LastSync, good);
    EXPECT_TRUE(manual->IsAuthenticated);

    cloud.on("POST", kPrices, {.status = 429});
    // Counted from the manual attempt, this is just enough to pass the throttle.
    clock.advance(60);
    sync.syncToCloud(&client, account(4), main());
    EXPECT_EQ(sync.status(&client).LastError,
              "character sync: API returned status 500; price sync: rate limit exceeded - sign in for unlimited syncs");

    // An account without a scan uploads characters only; success clears the error.
    cloud.on("POST", kCharacters, {.body = "{}"});
    cloud.clearRequests();
    clock.advance(60);
    sync.syncToCloud(&client, account(), main());
    // The price path is still scripted to answer 429, so a stray price upload would show here and
    // in the error below.
    EXPECT_EQ(cloud.requests().size(), 1u);
    EXPECT_EQ(sync.status(&client), (SyncStatus{true, clock.now(), ""}));
}

TEST_F(SyncTest, ManualSyncIgnoresAndMovesTheThrottle) {
    sync.syncToCloud(&client, account(), main());
    clock.advance(5);
    ASSERT_TRUE(sync.triggerCloudSync(&client, loads(account()), main()));
    EXPECT_EQ(cloud.requestsTo(kCharacters).size(), 2u);
    // The clock is now 64 seconds past the first sync but 59 past the manual one. Being throttled
    // here proves that the manual sync restarted the minute; one more second lets the next one
    // through.
    clock.advance(59);
    sync.syncToCloud(&client, account(), main());
    EXPECT_EQ(cloud.requestsTo(kCharacters).size(), 2u);
    clock.advance(1);
    sync.syncToCloud(&client, account(), main());
    EXPECT_EQ(cloud.requestsTo(kCharacters).size(), 3u);
}

TEST_F(SyncTest, ManualSyncWhoseLoadFails) {
    auto manual = sync.triggerCloudSync(
        &client, [] { return Result<model::AccountData>(fail("WoW path not set")); }, main());
    ASSERT_FALSE(manual);
    EXPECT_EQ(manual.error().message(), "failed to load account data: WoW path not set");
    // The status keeps the bare cause, while the returned error puts "failed to load account data:
    // " in front of it.
    EXPECT_EQ(sync.status(&client).LastError, "WoW path not set");
    EXPECT_TRUE(cloud.requests().empty());
}

}  // namespace
}  // namespace velmora::cloud
