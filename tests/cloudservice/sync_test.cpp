// Device sign-in, uploads and crowd prices through the program's own client.

#include <atomic>
#include <thread>

#include <nlohmann/json.hpp>

#include "cloud/device_id.hpp"
#include "cloudservice/http/web.hpp"
#include "service_fixture.hpp"

namespace velmora::testing {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

constexpr const char* kRealm = "Pyrewood Village";
constexpr const char* kFaction = "Alliance";
// Percent-encoded by hand from kRealm and kFaction for the raw requests, which do not go through
// the client's own path building. A change to either constant has to be made here too.
const std::string kCrowdPath = "/api/analytics/crowd/prices/Pyrewood%20Village/Alliance";

// Signs the same device in twice and a different one once, comparing user ids and tokens, then
// tries a good and a bad token on one client.
TEST_F(ServiceTest, DeviceSignInGivesOneAnonymousAccountPerDevice) {
    start();
    const std::string device = cloud::newDeviceID();
    cloud::Client client(url(), 10s);
    auto first = client.DeviceAuth(device);
    ASSERT_TRUE(first) << first.error().message();
    EXPECT_TRUE(first->IsAnonymous);
    // Six bits a character: 42 characters would hold 252 bits, 43 hold 258, so 43 is the shortest
    // text for 256 bits.
    EXPECT_EQ(first->Token.size(), 43u);  // 256 random bits
    auto second = client.DeviceAuth(device);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->UserID, first->UserID);
    // A repeated sign-in keeps the account but issues a new token. The first token must survive
    // this, as the checks below still use it.
    EXPECT_NE(second->Token, first->Token);
    auto other = client.DeviceAuth(cloud::newDeviceID());
    ASSERT_TRUE(other);
    EXPECT_NE(other->UserID, first->UserID);

    client.SetAuthToken(first->Token);
    EXPECT_EQ(client.ValidateToken(), cloud::TokenStatus::TokenValid);
    // An anonymous account has no e-mail: the program keeps it unsigned-in.
    auto user = client.FetchUser();
    ASSERT_TRUE(user) << user.error().message();
    // Two layers: the outer result says the request worked, the inner optional is empty because
    // there is no signed-in user to show. The raw /auth/me answer below does contain the account.
    EXPECT_FALSE(user->has_value());
    auto me = json::parse(getWithToken("/auth/me", first->Token).body);
    EXPECT_EQ(me["id"], first->UserID);
    EXPECT_EQ(me["is_anonymous"], true);

    // Replaces the good token on the same client, so both calls below must notice the change
    // rather than reuse an earlier answer.
    client.SetAuthToken("not-a-token");
    EXPECT_EQ(client.ValidateToken(), cloud::TokenStatus::TokenInvalid);
    EXPECT_EQ(client.FetchUser().error().message(), "token invalid or expired");
}

TEST_F(ServiceTest, HealthReportsTheDatabase) {
    start();
    cloud::Client client(url(), 10s);
    EXPECT_TRUE(client.HealthCheck());
    auto health = json::parse(http("GET", "/health").body);
    EXPECT_EQ(health["status"], "ok");
    EXPECT_EQ(health["database"]["status"], "ok");
#ifdef VELMORA_TEST_POSTGRES
    // The backend name depends on the same macro that makes TestDatabase choose its database, so
    // the two have to agree.
    EXPECT_EQ(health["database"]["backend"], "postgresql");
#else
    EXPECT_EQ(health["database"]["backend"], "sqlite");
#endif
}

// Covers insert, update in place, listing order and separation between accounts, reading back
// through the raw endpoint to see the stored JSON.
TEST_F(ServiceTest, CharactersAreStoredPerAccount) {
    start();
    auto a = deviceClient(cloud::newDeviceID());
    cloud::CharacterSyncRequest main{.Name = "Aeryn",
                                     .Realm = kRealm,
                                     .Faction = kFaction,
                                     .Race = "Human",
                                     .ClassName = "Mage",
                                     .Level = 70,
                                     .Gold = 1234567,
                                     .IsMain = true};
    main.Professions["Tailoring"] = {375, 375};
    // Sets just the identifying fields; the rest keep their defaults, and the sync must still
    // accept the character.
    cloud::CharacterSyncRequest alt{.Name = "Brin", .Realm = kRealm, .Faction = kFaction};
    auto synced = a->SyncCharacters({main, alt});
    ASSERT_TRUE(synced) << synced.error().message();
    EXPECT_EQ(synced->Status, "ok");
    EXPECT_EQ(synced->Characters, 2);
    // A second sync updates in place.
    main.Level = 70;
    // Gold is the one value that differs from the first sync, so it alone shows that the stored
    // row was overwritten.
    main.Gold = 2000000;
    ASSERT_TRUE(a->SyncCharacters({main}));

    auto listed =
        json::parse(getWithToken("/api/analytics/characters", a->GetAuthToken()).body)["characters"];
    // Still two: the second sync sent Aeryn alone, which neither added a second Aeryn nor removed
    // the absent Brin.
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0]["name"], "Aeryn");
    EXPECT_EQ(listed[0]["gold"], 2000000);
    EXPECT_EQ(listed[0]["isMain"], true);
    EXPECT_EQ(listed[0]["professions"]["Tailoring"]["maxSkill"], 375);

    // A new device id means a new account, whose list must be empty and not an error.
    auto b = deviceClient(cloud::newDeviceID());
    auto none = json::parse(getWithToken("/api/analytics/characters", b->GetAuthToken()).body);
    EXPECT_TRUE(none["characters"].empty());

    // No token was set. SyncCharacters reports this in its own words, whereas SyncPrices passes on
    // the HTTP status, as PriceSyncNeedsAToken checks.
    cloud::Client anonymous(url(), 10s);
    EXPECT_EQ(anonymous.SyncCharacters({alt}).error().message(), "not authenticated");
}

// Three devices report to one market, one of them with an absurd price for item 2589 but a normal
// one for 14047. Outliers are therefore judged per item: the same device is left out of one and
// counted in the other.
TEST_F(ServiceTest, CrowdPricesAggregateDevicesAndLeaveAPoisonedPriceOut) {
    start();
    auto a = deviceClient(cloud::newDeviceID());
    auto b = deviceClient(cloud::newDeviceID());
    auto poisoner = deviceClient(cloud::newDeviceID());
    // Read once so that the scan times are exact offsets from one moment; the LastUpdated check
    // below depends on that.
    const int64_t now = clock.now();

    auto syncedA = a->SyncPrices(scan(kRealm, kFaction, now - 60, {{2589, 100}, {2592, 300}, {14047, 1000}}));
    ASSERT_TRUE(syncedA) << syncedA.error().message();
    EXPECT_EQ(syncedA->Status, "ok");
    EXPECT_EQ(syncedA->ItemsReceived, 3);
    EXPECT_EQ(syncedA->Realm, kRealm);
    EXPECT_EQ(syncedA->Faction, kFaction);
    ASSERT_TRUE(b->SyncPrices(scan(kRealm, kFaction, now - 30, {{2589, 110}, {14047, 1200}})));
    ASSERT_TRUE(poisoner->SyncPrices(scan(kRealm, kFaction, now, {{2589, 100000}, {14047, 1100}})));
    // Another faction is another market.
    ASSERT_TRUE(a->SyncPrices(scan(kRealm, "Horde", now, {{2589, 5}})));

    cloud::Client reader(url(), 10s);
    auto crowd = reader.GetCrowdPrices(kRealm, kFaction);
    ASSERT_TRUE(crowd) << crowd.error().message();
    EXPECT_EQ(crowd->Realm, kRealm);
    EXPECT_EQ(crowd->Faction, kFaction);
    // Distinct items over all three devices: 2589, 2592 and 14047. The Horde scan adds nothing
    // here.
    EXPECT_EQ(crowd->ItemCount, 3);
    EXPECT_FALSE(crowd->LastAggregation.empty());

    const auto& linen = crowd->Items.at("2589");
    EXPECT_EQ(linen.ItemID, 2589);
    EXPECT_EQ(linen.ItemName, "Item 2589");
    // With 100000 kept, the median of 100, 110 and 100000 would be 110. Without it, it is (100 +
    // 110) / 2 = 105.
    EXPECT_EQ(linen.MedianPrice, 105);  // 100000 left out
    EXPECT_EQ(linen.MinPrice, 100);
    EXPECT_EQ(linen.MaxPrice, 110);
    EXPECT_EQ(linen.AvgPrice, 105);
    // Counts the reports received, including the one left out of the prices; num_contributors in
    // the raw answer below is 2 for this item.
    EXPECT_EQ(linen.NumReports, 3);
    // The newest report that was kept, from b. The outlier was scanned at now and must not move
    // this time forward.
    EXPECT_EQ(linen.LastUpdated, cloudservice::isoTime(now - 30));

    const auto& runecloth = crowd->Items.at("14047");
    EXPECT_EQ(runecloth.MedianPrice, 1100);  // near prices all count
    EXPECT_EQ(runecloth.MinPrice, 1000);
    EXPECT_EQ(runecloth.MaxPrice, 1200);
    // Reported by a alone, so a single price is its own median and no minimum number of reports
    // applies.
    EXPECT_EQ(crowd->Items.at("2592").MedianPrice, 300);

    auto raw = json::parse(http("GET", kCrowdPath).body);
    EXPECT_EQ(raw["items"]["2589"]["num_contributors"], 2);
    EXPECT_EQ(raw["items"]["14047"]["num_contributors"], 3);

    auto realms = reader.GetCrowdRealms();
    ASSERT_TRUE(realms) << realms.error().message();
    // One entry per realm and faction pair, so the lone Horde scan makes a second entry for the
    // same realm.
    ASSERT_EQ(realms->size(), 2u);
    EXPECT_EQ((*realms)[0].Realm, kRealm);
    EXPECT_EQ((*realms)[0].Faction, kFaction);
    EXPECT_EQ((*realms)[0].ItemCount, 3);
    EXPECT_EQ((*realms)[1].Faction, "Horde");
}

// Six scans from one device and one from another must count as two reports, so a device cannot
// gain weight by syncing often.
TEST_F(ServiceTest, OneContributorCountsOnceWithItsNewestPrice) {
    start();
    auto a = deviceClient(cloud::newDeviceID());
    auto b = deviceClient(cloud::newDeviceID());
    const int64_t now = clock.now();
    // Prices 500 to 504 with scan times one second apart; the last, 504, is the one that must
    // remain.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(a->SyncPrices(scan(kRealm, kFaction, now - 100 + i, {{2589, 500 + i}})));
    // An older scan arriving late does not replace a newer one.
    ASSERT_TRUE(a->SyncPrices(scan(kRealm, kFaction, now - 1000, {{2589, 1}})));
    // Leaves 504 from a and 600 from b, whose median is 552. Had the late scan won, the minimum
    // would be 1.
    ASSERT_TRUE(b->SyncPrices(scan(kRealm, kFaction, now, {{2589, 600}})));
    auto crowd = cloud::Client(url(), 10s).GetCrowdPrices(kRealm, kFaction);
    ASSERT_TRUE(crowd);
    const auto& item = crowd->Items.at("2589");
    EXPECT_EQ(item.NumReports, 2);
    EXPECT_EQ(item.MinPrice, 504);
    EXPECT_EQ(item.MedianPrice, 552);
}

// Pins the window between two ages: a report six days old still counts, one eight days old does
// not.
TEST_F(ServiceTest, ReportsOutsideTheWindowNoLongerCount) {
    start();
    auto a = deviceClient(cloud::newDeviceID());
    auto b = deviceClient(cloud::newDeviceID());
    ASSERT_TRUE(a->SyncPrices(scan(kRealm, kFaction, clock.now(), {{2589, 100}})));
    clock.advance(6 * 86400);
    ASSERT_TRUE(b->SyncPrices(scan(kRealm, kFaction, clock.now(), {{2589, 200}})));
    cloud::Client reader(url(), 10s);
    EXPECT_EQ(reader.GetCrowdPrices(kRealm, kFaction)->Items.at("2589").NumReports, 2);
    clock.advance(2 * 86400);  // a's report is 8 days old now
    // Replaces b's 200 with 210 and also ends the cached answer from the read above, which still
    // counted both devices.
    ASSERT_TRUE(b->SyncPrices(scan(kRealm, kFaction, clock.now(), {{2589, 210}})));
    auto crowd = reader.GetCrowdPrices(kRealm, kFaction);
    EXPECT_EQ(crowd->Items.at("2589").NumReports, 1);
    EXPECT_EQ(crowd->Items.at("2589").MedianPrice, 210);
}

// Uses raw requests because the X-Cache header tells whether an answer was built or reused.
TEST_F(ServiceTest, CrowdAnswerIsCachedUntilTheNextSyncOfItsMarket) {
    start();
    auto a = deviceClient(cloud::newDeviceID());
    ASSERT_TRUE(a->SyncPrices(scan(kRealm, kFaction, clock.now(), {{2589, 100}})));
    EXPECT_EQ(http("GET", kCrowdPath).header("X-Cache"), "miss");
    EXPECT_EQ(http("GET", kCrowdPath).header("X-Cache"), "hit");
    // A sync of another market leaves this answer cached.
    ASSERT_TRUE(a->SyncPrices(scan(kRealm, "Horde", clock.now(), {{2589, 1}})));
    EXPECT_EQ(http("GET", kCrowdPath).header("X-Cache"), "hit");
    // Gives the next scan a later time, so it replaces the stored 100. One device counts once,
    // hence a median of 150 and not 125.
    clock.advance(10);
    ASSERT_TRUE(a->SyncPrices(scan(kRealm, kFaction, clock.now(), {{2589, 150}})));
    // Kept in a variable because a second request would be a hit; header and body must come from
    // the same answer.
    auto fresh = http("GET", kCrowdPath);
    EXPECT_EQ(fresh.header("X-Cache"), "miss");
    EXPECT_EQ(json::parse(fresh.body)["items"]["2589"]["median_price"], 150);
}

// An unknown market is a success with an empty list, not an error. The space and apostrophe in the
// realm name also go through the client's path encoding.
TEST_F(ServiceTest, AMarketWithoutReportsAnswersNoItems) {
    start();
    auto crowd = cloud::Client(url(), 10s).GetCrowdPrices("Nobody's Realm", "Horde");
    ASSERT_TRUE(crowd) << crowd.error().message();
    EXPECT_EQ(crowd->ItemCount, 0);
    EXPECT_TRUE(crowd->Items.empty());
    EXPECT_TRUE(cloud::Client(url(), 10s).GetCrowdRealms()->empty());
}

TEST_F(ServiceTest, AnonymousDevicesHaveAnHourlyPriceSyncLimit) {
    // Set before start(), so that the service comes up with this limit.
    config.anonymousSyncsPerHour = 3;
    start();
    auto device = deviceClient(cloud::newDeviceID());
    // Uses up the limit at seconds 0, 60 and 120 with prices 100, 101 and 102, and leaves the
    // clock at 180.
    for (int i = 0; i < 3; ++i) {
        auto synced = device->SyncPrices(scan(kRealm, kFaction, clock.now(), {{2589, 100 + i}}));
        ASSERT_TRUE(synced) << synced.error().message();
        clock.advance(60);
    }
    auto refused = device->SyncPrices(scan(kRealm, kFaction, clock.now(), {{2589, 999}}));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "rate limit exceeded - sign in for unlimited syncs");
    // A raw request, since the client's error carries no headers. The empty item list still gets
    // 429, so the limit applies even when there is nothing to store. Retry-After counts from the
    // first accepted sync: 3600 - 180 = 3420 seconds, not lengthened by the refusal above.
    auto raw = postJson("/api/analytics/sync/prices", R"({"realm":"R","faction":"Horde","items":[]})",
                        device->GetAuthToken());
    EXPECT_EQ(raw.status, 429);
    EXPECT_EQ(raw.header("Retry-After"), std::to_string(3600 - 180));
    // Nothing of the refused scan was stored.
    EXPECT_EQ(cloud::Client(url(), 10s).GetCrowdPrices(kRealm, kFaction)->Items.at("2589").MedianPrice, 102);

    // The clock now stands at 3780, more than an hour after the last accepted sync at 120, so none
    // of the three count any more.
    clock.advance(3600);
    EXPECT_TRUE(device->SyncPrices(scan(kRealm, kFaction, clock.now(), {{2589, 120}})));
}

// The client sends the request without a token and hands back the service's 401 as its error.
TEST_F(ServiceTest, PriceSyncNeedsAToken) {
    start();
    cloud::Client anonymous(url(), 10s);
    auto refused = anonymous.SyncPrices(scan(kRealm, kFaction, clock.now(), {{2589, 100}}));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "API returned status 401");
}

TEST_F(ServiceTest, ManyDevicesSyncAtOnce) {
    start();
    std::vector<std::shared_ptr<cloud::Client>> devices;
    // Signs in one after another before any thread starts, so that just the price syncs run in
    // parallel.
    for (int i = 0; i < 8; ++i) devices.push_back(deviceClient(cloud::newDeviceID()));
    std::vector<std::thread> threads;
    // Threads count failures here and the main thread checks the total after joining, since an
    // ASSERT inside the lambda would leave only the lambda.
    std::atomic<int> failures{0};
    for (int i = 0; i < 8; ++i) {
        // The index is copied because the loop changes it while threads run. Everything else is
        // captured by reference and must outlive the joins below.
        threads.emplace_back([&, i] {
            std::vector<std::pair<int64_t, int64_t>> items;
            // All devices write the same 500 items, which makes them compete for one market.
            // Device i offers 1000 + i, so prices run from 1000 to 1007.
            for (int64_t id = 1; id <= 500; ++id) items.emplace_back(id, 1000 + i);
            // Repeats replace the device's own reports: 8 devices with 3 rounds give 8 reports per
            // item, not 24.
            for (int round = 0; round < 3; ++round) {
                if (!devices[i]->SyncPrices(scan(kRealm, kFaction, clock.now(), items))) ++failures;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    auto crowd = cloud::Client(url(), 10s).GetCrowdPrices(kRealm, kFaction);
    ASSERT_TRUE(crowd);
    EXPECT_EQ(crowd->ItemCount, 500);
    EXPECT_EQ(crowd->Items.at("250").NumReports, 8);
    EXPECT_EQ(crowd->Items.at("250").MinPrice, 1000);
    EXPECT_EQ(crowd->Items.at("250").MaxPrice, 1007);
}

TEST_F(ServiceTest, SignedInQuestionsAreLoggedAndRemovedAfterTheRetention) {
    // Thirty days in seconds, the unit the test clock is advanced in.
    config.queryLogRetention = 30 * 86400;
    start();
    const std::string token = signInThroughForm("asker@example.org", "long enough password", true);
    ASSERT_FALSE(token.empty());
    cloud::Client user(url(), 10s);
    user.SetAuthToken(token);
    ASSERT_TRUE(user.LogQuery({.Question = "What sells best?",
                               .Response = "Runecloth.",
                               .Provider = "rag",
                               .Realm = kRealm,
                               .Faction = kFaction,
                               .TotalGold = 123,
                               .ResponseTimeMs = 1500}));
    // Counts rows in the database itself, because a successful LogQuery does not prove that
    // anything was stored.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM query_log"), 1);

    // Anonymous devices keep no log; the client treats any answer as done.
    auto device = deviceClient(cloud::newDeviceID());
    // True although the service refuses: the raw request below shows the 403 that the client
    // hides, and the row count stays at 1.
    EXPECT_TRUE(device->LogQuery({.Question = "Anything?", .Response = "No.", .Provider = "rag"}));
    EXPECT_EQ(postJson("/api/log-query", R"({"question":"x","response":"y","provider":"rag"})",
                       device->GetAuthToken())
                  .status,
              403);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM query_log"), 1);

    // At 29 days maintenance must keep the row; two more days make it 31, past the 30 allowed, and
    // the next run removes it.
    clock.advance(29 * 86400);
    ASSERT_TRUE(running->service().maintain());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM query_log"), 1);
    clock.advance(2 * 86400);
    auto pruned = running->service().maintain();
    ASSERT_TRUE(pruned) << pruned.error().message();
    EXPECT_EQ(pruned->queryLog, 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM query_log"), 0);
}

}  // namespace
}  // namespace velmora::testing
