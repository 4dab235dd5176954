// The developer server's cloud routes against a real App and the fake cloud.

#include <gtest/gtest.h>

#include "app/app.hpp"
#include "cloud/fake_cloud.hpp"
#include "devserver/dev_server_fixture.hpp"
#include "support/app_config.hpp"
#include "support/temp_dir.hpp"

namespace velmora::devserver {
namespace {

using nlohmann::json;
using velmora::testing::FakeCloud;
using velmora::testing::RunningDevServer;

// Runs requests through the whole chain: an HTTP client calls the developer server, whose routes
// use the App, whose cloud client talks to the fake.
class CloudRoutesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SetUp runs after the members below are constructed, so the App already exists when HOME
        // changes. From here on, home directory lookups land in the temporary directory.
        setenv("HOME", (dir.path() / "home").c_str(), 1);
    }
    // Runs before the members are destroyed, so background cloud tasks are stopped while the App
    // and the fake they use still exist.
    void TearDown() override { app.core().stopCloudTasks(); }

    static json bodyOf(const httplib::Result& res) { return json::parse(res->body); }
    // An empty string means that nothing reached the cloud, which keeps a route that forwards
    // nothing from calling back() on an empty list.
    std::string lastTarget() const {
        auto requests = cloud.requests();
        return requests.empty() ? std::string() : requests.back().target;
    }

    // Each member depends on earlier ones: the App needs the directory and the cloud URL, and the
    // server needs the App. Reverse destruction takes the server down first.
    velmora::testing::TempDir dir;
    FakeCloud cloud;
    App app{velmora::testing::appConfigUnder(dir.path(), cloud.url())};
    RunningDevServer server{app, appRoutes()};
};

TEST_F(CloudRoutesTest, SignInAndSyncRoutes) {
    auto client = server.client();
    // Nothing has been signed in or built yet, and the state routes must still answer with plain
    // defaults instead of failing.
    EXPECT_EQ(bodyOf(client.Get("/api/auth-state")), json({{"isAuthenticated", false}}));
    EXPECT_EQ(bodyOf(client.Get("/api/device-id")), json({{"deviceId", ""}}));
    EXPECT_EQ(bodyOf(client.Get("/api/sync-status")), json({{"isAuthenticated", false}, {"lastSync", 0}}));

    auto get = client.Get("/api/trigger-sync");
    ASSERT_TRUE(get);
    EXPECT_EQ(get->status, 405);
    EXPECT_EQ(get->body, "Method not allowed\n");

    // A sync that cannot run is not an HTTP error: the route answers 200 and puts the reason in
    // lastError, so a caller has to look at the body.
    auto notConnected = client.Post("/api/trigger-sync", "", "application/json");
    ASSERT_TRUE(notConnected);
    EXPECT_EQ(notConnected->status, 200);
    EXPECT_EQ(bodyOf(notConnected), json({{"isAuthenticated", false},
                                          {"lastSync", 0},
                                          {"lastError", "not connected - waiting for server authentication"}}));

    // The services are built before the cloud client is fetched and given its token. Setting the
    // token by hand stands in for a sign-in.
    app.buildServices();
    app.core().cloudClient()->SetAuthToken("tok");
    auto noGame = client.Post("/api/trigger-sync", "", "application/json");
    ASSERT_TRUE(noGame);
    const json status = bodyOf(noGame);
    EXPECT_EQ(status["isAuthenticated"], true);
    // The sync now gets past the connection check and stops at a later step. Its exact text is
    // left open; the test requires only that there is one and that it lacks the prefix which the
    // crowd price route below uses.
    EXPECT_FALSE(status["lastError"].get<std::string>().empty()) << status;
    EXPECT_FALSE(status["lastError"].get<std::string>().starts_with("failed to load account data")) << status;

    auto crowd = client.Get("/api/crowd-prices");
    ASSERT_TRUE(crowd);
    EXPECT_EQ(crowd->status, 500);
    EXPECT_TRUE(crowd->body.starts_with("failed to load account data: ")) << crowd->body;
}

TEST_F(CloudRoutesTest, RaidLogRoutes) {
    app.buildServices();
    auto client = server.client();
    // path is what the developer server receives and target is what it must send on to the cloud.
    struct Case {
        std::string path;
        std::string target;
    };
    // Covers defaults and conversions. A missing metric becomes dps and a missing dataType becomes
    // DamageDone. The non-numeric expansionId "two" is dropped, while the non-numeric fight "x" is
    // sent as 0. "Mr%20Smith" is decoded and encoded again as "Mr+Smith".
    const std::vector<Case> cases = {
        {"/api/wcl/health", "/api/wcl/health"},
        {"/api/wcl/zones", "/api/wcl/zones"},
        {"/api/wcl/zones?expansionId=2", "/api/wcl/zones?expansionId=2"},
        {"/api/wcl/zones?expansionId=two", "/api/wcl/zones"},
        {"/api/wcl/character/parses?region=us&realm=faerlina&name=Bob",
         "/api/wcl/character/us/faerlina/Bob/parses?metric=dps"},
        {"/api/wcl/character/parses?region=us&realm=faerlina&name=Bob&zoneId=25&metric=hps",
         "/api/wcl/character/us/faerlina/Bob/parses?metric=hps&zoneId=25"},
        {"/api/wcl/character/encounter?region=us&realm=faerlina&name=Bob&encounterId=649",
         "/api/wcl/character/us/faerlina/Bob/encounter/649?metric=dps"},
        {"/api/wcl/report/ABC/fight/x/summary", "/api/wcl/report/ABC/fight/0/summary"},
        {"/api/wcl/report/ABC/fight/3/summary?playerName=Mr%20Smith",
         "/api/wcl/report/ABC/fight/3/summary?playerName=Mr+Smith"},
        {"/api/wcl/report/ABC/fight/3/table", "/api/wcl/report/ABC/fight/3/table?dataType=DamageDone"},
        {"/api/wcl/report/ABC/fight/3/graph?dataType=Healing&sourceId=7",
         "/api/wcl/report/ABC/fight/3/graph?dataType=Healing&sourceId=7"},
    };
    for (const auto& c : cases) {
        // Without clearing, a route that forwards nothing would be judged by the previous case's
        // request and could pass by accident.
        cloud.clearRequests();
        ASSERT_TRUE(client.Get(c.path)) << c.path;
        EXPECT_EQ(lastTarget(), c.target) << c.path;
    }

    // A 404 from the cloud is passed on as 404 with a readable text, whereas the 500 below stays a
    // 500.
    cloud.on("GET", "/api/wcl/character/us/r/Gone/parses", {.status = 404});
    auto missing = client.Get("/api/wcl/character/parses?region=us&realm=r&name=Gone");
    EXPECT_EQ(missing->status, 404);
    EXPECT_EQ(missing->body, "character not found\n");
    cloud.on("GET", "/api/wcl/character/us/r/Err/parses", {.status = 500});
    EXPECT_EQ(client.Get("/api/wcl/character/parses?region=us&realm=r&name=Err")->status, 500);

    // An encounter without data is not an error: the reply is 200 with null rankings and the
    // requested name, unlike the parses route for the same character.
    auto encounter = client.Get("/api/wcl/character/encounter?region=us&realm=r&name=Gone&encounterId=1");
    EXPECT_EQ(encounter->status, 200);
    EXPECT_EQ(bodyOf(encounter), json({{"encounterRankings", nullptr}, {"name", "Gone"}}));

    // The cloud's 502 reaches the caller as a 500. The original status and body survive only in
    // the JSON "error" text.
    cloud.on("GET", "/api/wcl/report/ABC/fight/3/summary", {.status = 502, .body = "Bad Gateway"});
    auto summary = client.Get("/api/wcl/report/ABC/fight/3/summary");
    EXPECT_EQ(summary->status, 500);
    EXPECT_EQ(bodyOf(summary), json({{"error", "API returned status 502: Bad Gateway"}}));
    // The two malformed paths differ: an unknown last segment gives 404, while a path that ends
    // before the fight number gives 400.
    EXPECT_EQ(client.Get("/api/wcl/report/ABC/fight/3/other")->status, 404);
    EXPECT_EQ(client.Get("/api/wcl/report/ABC/fight")->status, 400);

    // Registered without a query, although the forwarded request carries dataType=DamageDone, so
    // the fake matches on the path alone. The table content must come through unchanged.
    cloud.on("GET", "/api/wcl/report/ABC/fight/3/table", {.body = R"({"code":"ABC","table":{"data":[1]}})"});
    EXPECT_EQ(bodyOf(client.Get("/api/wcl/report/ABC/fight/3/table")), json::parse(R"({"code":"ABC","table":{"data":[1]}})"));
}

}  // namespace
}  // namespace velmora::devserver
