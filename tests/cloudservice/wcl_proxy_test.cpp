// The raid-log proxy against a stand-in Warcraft Logs: every route through
// the program's own cloud client, the cache, upstream failures and time-outs,
// the rate bound, and input that must never reach Warcraft Logs.

#include <chrono>

#include <nlohmann/json.hpp>

#include "cloud/client.hpp"
#include "cloud/device_id.hpp"
#include "cloudservice/config.hpp"
#include "cloudservice/raidlogs/wcl_cache.hpp"
#include "service_fixture.hpp"
#include "wcl_fake.hpp"

namespace velmora::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

class WclProxyTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        if (IsSkipped()) return;
        config.wcl.clientID = FakeWarcraftLogs::kClientID;
        config.wcl.clientSecret = FakeWarcraftLogs::kClientSecret;
        config.wcl.apiURL = fake.apiURL();
        config.wcl.tokenURL = fake.tokenURL();
        config.wcl.timeout = 5s;
    }
    // The program's client signed in as a device, as the proxy wants its callers.
    cloud::Client& client() {
        if (!signedIn_) signedIn_ = deviceClient(cloud::newDeviceID());
        return *signedIn_;
    }
    net::Response lookUp(const std::string& path) {
        return http("GET", path, "", {{"Authorization", "Bearer " + client().GetAuthToken()}});
    }
    json body(const net::Response& response) const { return json::parse(response.body, nullptr, false); }

    FakeWarcraftLogs fake;

private:
    std::shared_ptr<cloud::Client> signedIn_;
};

TEST_F(WclProxyTest, OnlySignedInCallersWithinTheirHourlyShareAreServed) {
    config.wcl.lookUpsPerHour = 3;
    start();
    for (const std::string token : {"", "not-a-token"}) {
        cloud::Client stranger(url(), 10s);
        stranger.SetAuthToken(token);
        auto refused = stranger.WCLGetZones(1001);
        ASSERT_FALSE(refused) << token;
        EXPECT_EQ(refused.error().message(), "API returned status 401") << token;
    }
    EXPECT_EQ(http("GET", "/api/wcl/zones").status, 401);
    EXPECT_EQ(fake.tokenRequests() + fake.queries(), 0) << "Warcraft Logs is not asked for strangers";

    for (int i = 0; i < 3; ++i) EXPECT_TRUE(client().WCLGetZones(1001)) << i;
    auto limited = lookUp("/api/wcl/zones");
    EXPECT_EQ(limited.status, 429);
    EXPECT_FALSE(limited.header("Retry-After").empty());
    // Another account from the same address shares the address's limit.
    auto other = deviceClient(cloud::newDeviceID());
    EXPECT_FALSE(other->WCLGetZones(1001));
    clock.advance(3601);
    EXPECT_TRUE(other->WCLGetZones(1001));
}

TEST_F(WclProxyTest, WithoutCredentialsHealthSaysNotConfiguredAndLookUpsAre503) {
    config.wcl.clientID.clear();
    config.wcl.clientSecret.clear();
    start();
    auto health = client().WCLHealthCheck();
    ASSERT_TRUE(health) << health.error().message();
    EXPECT_FALSE(health->Configured);
    EXPECT_FALSE(health->Connected);
    auto character = client().WCLGetCharacter("eu", "pyrewood-village", "Arthas");
    ASSERT_FALSE(character);
    EXPECT_EQ(character.error().message(), "API returned status 503");
    EXPECT_EQ(fake.tokenRequests() + fake.queries(), 0);
}

TEST_F(WclProxyTest, HealthFetchesOneClientCredentialsTokenAndKeepsIt) {
    start();
    for (int i = 0; i < 3; ++i) {
        auto health = client().WCLHealthCheck();
        ASSERT_TRUE(health) << health.error().message();
        EXPECT_TRUE(health->Configured);
        EXPECT_TRUE(health->Connected);
    }
    EXPECT_EQ(fake.tokenRequests(), 1);
}

TEST_F(WclProxyTest, RefusedCredentialsAreConfiguredButNotConnected) {
    config.wcl.clientSecret = "wrong";
    start();
    auto health = client().WCLHealthCheck();
    ASSERT_TRUE(health) << health.error().message();
    EXPECT_TRUE(health->Configured);
    EXPECT_FALSE(health->Connected);
    auto raw = lookUp("/api/wcl/health");
    EXPECT_EQ(raw.status, 503);
    // The failure is remembered for a while instead of asked again at once.
    EXPECT_EQ(fake.tokenRequests(), 1);
}

TEST_F(WclProxyTest, ZonesInTheProgramsForm) {
    start();
    auto all = client().WCLGetZones(0);
    ASSERT_TRUE(all) << all.error().message();
    EXPECT_EQ(all->size(), 3u);
    auto tbc = client().WCLGetZones(1001);
    ASSERT_TRUE(tbc) << tbc.error().message();
    ASSERT_EQ(tbc->size(), 2u);
    EXPECT_EQ((*tbc)[0].ID, 1007);
    EXPECT_EQ((*tbc)[0].Name, "Karazhan");
    EXPECT_EQ((*tbc)[0].Expansion.ID, 1001);
    EXPECT_EQ((*tbc)[0].Expansion.Name, "The Burning Crusade");
    ASSERT_EQ((*tbc)[0].Encounters.size(), 2u);
    EXPECT_EQ((*tbc)[0].Encounters[1].Name, "Moroes");
}

TEST_F(WclProxyTest, CharacterInTheProgramsForm) {
    start();
    auto character = client().WCLGetCharacter("eu", "pyrewood-village", "Arthas");
    ASSERT_TRUE(character) << character.error().message();
    EXPECT_EQ(character->ID, 4242);
    EXPECT_EQ(character->Name, "Arthas");
    EXPECT_EQ(character->ClassID, 11);
    ASSERT_NE(character->Server.get(), nullptr);
    EXPECT_EQ((*character->Server.get())["slug"], "pyrewood-village");
    ASSERT_NE(character->Faction.get(), nullptr);
    EXPECT_EQ((*character->Faction.get())["name"], "Alliance");
    ASSERT_NE(character->GameData.get(), nullptr);
}

TEST_F(WclProxyTest, CallerValuesTravelAsVariablesNeverInTheQueryText) {
    start();
    ASSERT_TRUE(client().WCLGetCharacter("EU", "pyrewood-village", "Arthas"));
    ASSERT_TRUE(client().WCLGetReport("abcDEF12"));
    const auto received = fake.received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].operation, "Character");
    EXPECT_EQ(received[0].variables["name"], "Arthas");
    EXPECT_EQ(received[0].variables["server"], "pyrewood-village");
    EXPECT_EQ(received[0].variables["region"], "eu");
    for (const char* value : {"Arthas", "pyrewood", "abcDEF12"}) {
        for (const auto& r : received) EXPECT_EQ(r.document.find(value), std::string::npos) << value;
    }
}

TEST_F(WclProxyTest, ParsesOfOneZoneAndOfEveryRaidOfTheExpansion) {
    start();
    auto one = client().WCLGetCharacterParses("eu", "pyrewood-village", "Arthas", 1007, "hps");
    ASSERT_TRUE(one) << one.error().message();
    EXPECT_EQ(one->Name, "Arthas");
    EXPECT_EQ(one->ClassID, 11);
    ASSERT_NE(one->ZoneRankings.get(), nullptr);
    EXPECT_EQ((*one->ZoneRankings.get())["zone"], 1007);
    EXPECT_EQ((*one->ZoneRankings.get())["metric"], "hps");
    EXPECT_EQ((*one->ZoneRankings.get())["rankings"].size(), 2u);

    auto every = client().WCLGetCharacterParses("eu", "pyrewood-village", "Arthas", 0, "dps");
    ASSERT_TRUE(every) << every.error().message();
    const json& blocks = (*every->ZoneRankings.get())["zones"];
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0]["zone"], 1007);
    EXPECT_EQ(blocks[1]["zone"], 1008);
    EXPECT_EQ(blocks[1]["rankings"][0]["encounter"]["name"], "High King Maulgar");
}

TEST_F(WclProxyTest, EncounterAndWorldRankings) {
    start();
    auto ranks = client().WCLGetEncounterRankings("eu", "pyrewood-village", "arthas", 652, "dps");
    ASSERT_TRUE(ranks) << ranks.error().message();
    EXPECT_EQ(ranks->Name, "Arthas");
    ASSERT_NE(ranks->EncounterRankings.get(), nullptr);
    EXPECT_EQ((*ranks->EncounterRankings.get())["ranks"][0]["report"]["code"], "abcDEF12");
    auto missing = client().WCLGetEncounterRankings("eu", "pyrewood-village", "Arthas", 999, "dps");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(), "character or encounter not found");

    auto world = client().WCLGetWorldRankings(652, "Warrior", "Fury", "dps", 2);
    ASSERT_TRUE(world) << world.error().message();
    EXPECT_EQ(world->ID, 652);
    EXPECT_EQ(world->Name, "Attumen the Huntsman");
    EXPECT_EQ((*world->CharacterRankings.get())["page"], 2);
    EXPECT_EQ((*world->CharacterRankings.get())["rankings"][0]["spec"], "Fury");
    auto noSuch = client().WCLGetWorldRankings(1234, "", "", "dps", 1);
    ASSERT_FALSE(noSuch);
    EXPECT_EQ(noSuch.error().message(), "encounter not found");
}

TEST_F(WclProxyTest, ReportFightSummaryTableAndGraph) {
    start();
    auto report = client().WCLGetReport("abcDEF12");
    ASSERT_TRUE(report) << report.error().message();
    EXPECT_EQ(report->Code, "abcDEF12");
    EXPECT_EQ(report->Title, "Karazhan");
    EXPECT_EQ(report->StartTime, 1699896400000);
    EXPECT_EQ(report->EndTime, 1699900000000);
    EXPECT_EQ(report->Fights.size(), 2u);
    ASSERT_NE(report->Guild.get(), nullptr);
    ASSERT_NE(report->MasterData.get(), nullptr);

    auto summary = client().WCLGetFightSummary("abcDEF12", 7, "arthas");
    ASSERT_TRUE(summary) << summary.error().message();
    ASSERT_EQ(summary->Fights.size(), 1u);
    EXPECT_EQ((*summary->Fights[0].get())["name"], "Attumen the Huntsman");
    EXPECT_EQ(summary->PlayerID, 9);
    EXPECT_EQ(summary->PlayerName, "Arthas");
    ASSERT_NE(summary->DamageDone.get(), nullptr);
    EXPECT_EQ((*summary->DamageDone.get())["data"]["entries"][0]["abilities"].size(), 2u);
    ASSERT_NE(summary->Deaths.get(), nullptr);
    EXPECT_EQ(fake.received().back().variables["fight"], json::array({7}));

    auto table = client().WCLGetFightTable("abcDEF12", 7, "HealingDone", 9);
    ASSERT_TRUE(table) << table.error().message();
    EXPECT_EQ((*table->Table.get())["data"]["dataType"], "Healing");
    EXPECT_EQ((*table->Table.get())["data"]["sourceID"], 9);
    auto graph = client().WCLGetFightGraph("abcDEF12", 7, "DamageDone", 0);
    ASSERT_TRUE(graph) << graph.error().message();
    EXPECT_EQ(graph->Code, "abcDEF12");
    EXPECT_EQ((*graph->Graph.get())["data"]["dataType"], "DamageDone");
    EXPECT_TRUE(fake.received().back().variables["source"].is_null());

    auto noFight = client().WCLGetFightSummary("abcDEF12", 99, "");
    ASSERT_FALSE(noFight);
    EXPECT_EQ(noFight.error().message(), "report or fight not found");
}

TEST_F(WclProxyTest, UpstreamNotFoundIs404AndKeptForAWhile) {
    start();
    auto report = client().WCLGetReport("nosuchREPORT");
    ASSERT_FALSE(report);
    EXPECT_EQ(report.error().message(), "report not found");
    auto character = client().WCLGetCharacter("eu", "pyrewood-village", "Nobody");
    ASSERT_FALSE(character);
    EXPECT_EQ(character.error().message(), "character not found");
    const int asked = fake.queries();
    EXPECT_FALSE(client().WCLGetReport("nosuchREPORT"));
    EXPECT_EQ(fake.queries(), asked);
    clock.advance(121);
    EXPECT_FALSE(client().WCLGetReport("nosuchREPORT"));
    EXPECT_EQ(fake.queries(), asked + 1);
}

TEST_F(WclProxyTest, ASecondRequestIsAnsweredFromTheCache) {
    start();
    ASSERT_TRUE(client().WCLGetZones(1001));
    ASSERT_TRUE(client().WCLGetCharacterParses("eu", "pyrewood-village", "Arthas", 1007, "dps"));
    ASSERT_TRUE(client().WCLGetReport("abcDEF12"));
    ASSERT_TRUE(client().WCLGetReport("liveRPT1"));
    ASSERT_TRUE(client().WCLGetFightSummary("abcDEF12", 7, "Arthas"));
    const int asked = fake.queries();
    EXPECT_EQ(asked, 5);

    ASSERT_TRUE(client().WCLGetZones(1001));
    ASSERT_TRUE(client().WCLGetCharacterParses("eu", "pyrewood-village", "ARTHAS", 1007, "dps"));
    ASSERT_TRUE(client().WCLGetReport("abcDEF12"));
    ASSERT_TRUE(client().WCLGetFightSummary("abcDEF12", 7, "Arthas"));
    EXPECT_EQ(fake.queries(), asked);

    // Minutes later: rankings and a report still being logged are asked
    // again; zones and a finished report are not.
    clock.advance(301);
    ASSERT_TRUE(client().WCLGetZones(1001));
    ASSERT_TRUE(client().WCLGetReport("abcDEF12"));
    ASSERT_TRUE(client().WCLGetFightSummary("abcDEF12", 7, "Arthas"));
    EXPECT_EQ(fake.queries(), asked);
    ASSERT_TRUE(client().WCLGetCharacterParses("eu", "pyrewood-village", "Arthas", 1007, "dps"));
    ASSERT_TRUE(client().WCLGetReport("liveRPT1"));
    EXPECT_EQ(fake.queries(), asked + 2);

    // A day later the zones are asked again.
    clock.advance(86400);
    ASSERT_TRUE(client().WCLGetZones(1001));
    EXPECT_EQ(fake.queries(), asked + 3);
}

TEST_F(WclProxyTest, UpstreamFailuresAre502WithTheServicesExplanation) {
    start();
    fake.failStatus = 500;
    auto character = client().WCLGetCharacter("eu", "pyrewood-village", "Arthas");
    ASSERT_FALSE(character);
    EXPECT_EQ(character.error().message(), "API returned status 502");
    auto table = client().WCLGetFightTable("abcDEF12", 7, "DamageDone", 0);
    ASSERT_FALSE(table);
    EXPECT_EQ(table.error().message(),
              R"(API returned status 502: {"error":"Warcraft Logs answered status 500"})");
    // A failure is not kept: once Warcraft Logs is back, so is the answer.
    fake.failStatus = 0;
    EXPECT_TRUE(client().WCLGetCharacter("eu", "pyrewood-village", "Arthas"));

    fake.failStatus = 429;
    auto limited = lookUp("/api/wcl/report/abcDEF12");
    EXPECT_EQ(limited.status, 503) << limited.body;
}

TEST_F(WclProxyTest, ASlowUpstreamIsBoundedByTheTimeOut) {
    config.wcl.timeout = 500ms;
    start();
    ASSERT_TRUE(client().WCLHealthCheck());  // the token first, quickly
    fake.delayMs = 5000;
    const auto began = std::chrono::steady_clock::now();
    auto report = lookUp("/api/wcl/report/abcDEF12");
    const auto took = std::chrono::steady_clock::now() - began;
    EXPECT_EQ(report.status, 502) << report.body;
    EXPECT_LT(took, 3s);
    EXPECT_NE(body(report)["error"].get<std::string>().find("Warcraft Logs cannot be reached"), std::string::npos);
}

TEST_F(WclProxyTest, AnExpiredOrRejectedTokenIsReplaced) {
    fake.tokenLifetime = 600;
    start();
    ASSERT_TRUE(client().WCLGetZones(0));
    EXPECT_EQ(fake.tokenRequests(), 1);
    // Renewed before it runs out.
    clock.advance(560);
    ASSERT_TRUE(client().WCLGetZones(1001));
    EXPECT_EQ(fake.tokenRequests(), 2);
    // Refused by Warcraft Logs: a new one, and the same request again.
    fake.revokeTokens();
    auto report = client().WCLGetReport("abcDEF12");
    ASSERT_TRUE(report) << report.error().message();
    EXPECT_EQ(fake.tokenRequests(), 3);
}

TEST_F(WclProxyTest, OutgoingRequestsAreBoundedInRate) {
    config.wcl.requestsPerMinute = 6;  // a burst of one
    start();
    ASSERT_TRUE(client().WCLGetReport("abcDEF12"));
    auto refused = lookUp("/api/wcl/report/liveRPT1");
    EXPECT_EQ(refused.status, 503) << refused.body;
    // Answers from the cache are not bounded.
    EXPECT_TRUE(client().WCLGetReport("abcDEF12"));
    EXPECT_EQ(fake.queries(), 1);
}

TEST_F(WclProxyTest, BadInputIsRefusedBeforeWarcraftLogsIsAsked) {
    start();
    const std::vector<std::string> bad{
        "/api/wcl/character/xx/pyrewood-village/Arthas",
        "/api/wcl/character/eu/pyrewood%2Fvillage/Arthas",
        "/api/wcl/character/eu/pyrewood%20village/Arthas",
        "/api/wcl/character/eu/pyrewood-village/Arthas%22)%7Bx%7D",
        "/api/wcl/character/eu/pyrewood-village/Ar7has",
        "/api/wcl/character/eu/pyrewood-village/A",
        "/api/wcl/character/eu/pyrewood-village/Arthas/parses?metric=drop",
        "/api/wcl/character/eu/pyrewood-village/Arthas/parses?metric=dps&zoneId=-1",
        "/api/wcl/character/eu/pyrewood-village/Arthas/parses?metric=dps&zoneId=1e3",
        "/api/wcl/character/eu/pyrewood-village/Arthas/encounter/abc?metric=dps",
        "/api/wcl/character/eu/pyrewood-village/Arthas/encounter/0?metric=dps",
        "/api/wcl/character/eu/pyrewood-village/Arthas/encounter/99999999999?metric=dps",
        "/api/wcl/report/abc-DEF",
        "/api/wcl/report/abc%24DEF",
        "/api/wcl/report/" + std::string(41, 'a'),
        "/api/wcl/report/abcDEF12/fight/x/summary",
        "/api/wcl/report/abcDEF12/fight/7/summary?playerName=Mr+Smith",
        "/api/wcl/report/abcDEF12/fight/7/table?dataType=Everything",
        "/api/wcl/report/abcDEF12/fight/7/table?dataType=DamageDone&sourceId=-2",
        "/api/wcl/rankings/encounter/652?metric=dps&page=0",
        "/api/wcl/rankings/encounter/652?metric=dps&page=1&className=War%7Brior",
        "/api/wcl/zones?expansionId=one",
    };
    for (const auto& path : bad) {
        auto response = lookUp(path);
        EXPECT_EQ(response.status, 400) << path << " " << response.body;
        EXPECT_TRUE(body(response).contains("error")) << path;
    }
    EXPECT_EQ(lookUp("/api/wcl/nothing-here").status, 404);
    EXPECT_EQ(lookUp("/api/wcl/report/abcDEF12/fight/7/other").status, 404);
    EXPECT_EQ(http("POST", "/api/wcl/report/abcDEF12", "{}", {{"Content-Type", "application/json"}}).status, 405);
    EXPECT_EQ(fake.queries(), 0);
}

TEST(WclCacheTest, KeepsTheMostRecentlyUsedWithinItsBounds) {
    cloudservice::WclCache cache(2, 1 << 20);
    auto answer = [](const char* text) {
        return cloudservice::WclCache::Answer{200, std::make_shared<const std::string>(text)};
    };
    cache.store("a", answer("A"), 100);
    cache.store("b", answer("B"), 100);
    ASSERT_TRUE(cache.find("a", 0));  // a is now the most recent
    cache.store("c", answer("C"), 100);
    EXPECT_TRUE(cache.find("a", 0));
    EXPECT_FALSE(cache.find("b", 0));
    EXPECT_TRUE(cache.find("c", 0));
    EXPECT_FALSE(cache.find("c", 100));  // expired
    EXPECT_EQ(cache.entries(), 1u);

    cloudservice::WclCache small(100, 4096);
    small.store("big", cloudservice::WclCache::Answer{200, std::make_shared<const std::string>(2000, 'x')}, 100);
    EXPECT_FALSE(small.find("big", 0));  // larger than a quarter of the bytes
    for (int i = 0; i < 10; ++i) {
        small.store(std::to_string(i), cloudservice::WclCache::Answer{200, std::make_shared<const std::string>(500, 'x')},
                    100);
    }
    EXPECT_LE(small.bytes(), 4096u);
    EXPECT_TRUE(small.find("9", 0));
    EXPECT_FALSE(small.find("0", 0));
}

TEST(WclSettingsTest, CredentialsComeFromTheEnvironment) {
    setenv("VELMORA_CLOUD_WCL_CLIENT_ID", "id-1", 1);
    setenv("VELMORA_CLOUD_WCL_CLIENT_SECRET", "secret-1", 1);
    setenv("VELMORA_CLOUD_WCL_API_URL", "http://127.0.0.1:1/api/v2/client/", 1);
    const char* argv[] = {"velmora-cloud", "--wcl-timeout", "2.5"};
    auto parsed = cloudservice::parseCommandLine(3, argv);
    unsetenv("VELMORA_CLOUD_WCL_CLIENT_ID");
    unsetenv("VELMORA_CLOUD_WCL_CLIENT_SECRET");
    unsetenv("VELMORA_CLOUD_WCL_API_URL");
    ASSERT_FALSE(parsed.exit) << parsed.output;
    EXPECT_TRUE(parsed.config.wcl.configured());
    EXPECT_EQ(parsed.config.wcl.clientSecret, "secret-1");
    EXPECT_EQ(parsed.config.wcl.apiURL, "http://127.0.0.1:1/api/v2/client");
    EXPECT_EQ(parsed.config.wcl.timeout, 2500ms);

    const char* half[] = {"velmora-cloud", "--wcl-client-id", "id-only"};
    auto refused = cloudservice::parseCommandLine(3, half);
    EXPECT_TRUE(refused.exit);
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_FALSE(cloudservice::parseCommandLine(1, argv).config.wcl.configured());
}

}  // namespace
}  // namespace velmora::testing
