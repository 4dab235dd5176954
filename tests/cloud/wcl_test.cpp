/*
 * Checks the WCL calls of the cloud client from outside, by comparing what a fake server received
 * and what the client made of its answers. The fixture owns the server and a client bound to its
 * URL; a test makes calls, after registering answers where it needs them, then looks at the
 * recorded request or the returned value or error. Tables of lambdas drive the target and message
 * tests. Decoded replies are encoded again and compared as JSON, which shows what survives and
 * what is dropped.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cloud/client.hpp"
#include "cloud/fake_cloud.hpp"

namespace velmora::cloud {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::FakeCloud;

class WCLTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so answers and tokens set in one do not reach
    // the next. The order of these members matters: client_ takes its URL from cloud_, which has
    // to be constructed first.
    FakeCloud cloud_;
    Client client_{cloud_.url(), 10s};

    // Runs `call` against a server that answers 200 with `body` everywhere and
    // returns the target it asked for.
    std::string targetOf(const std::function<void()>& call) {
        // Requests of earlier cases are dropped first, so back() belongs to this call. A call that
        // sends nothing yields an empty string, which simply fails the comparison.
        cloud_.clearRequests();
        call();
        auto requests = cloud_.requests();
        return requests.empty() ? std::string() : requests.back().target;
    }
};

TEST_F(WCLTest, PathsAndQueries) {
    struct Case {
        std::string name;
        std::function<void()> call;
        std::string target;
    };
    // Zero or an empty string means "not given" for optional arguments: zone 0, source 0 or an
    // empty class leave their key out. Paths and queries are escaped differently. In a path "/"
    // becomes %2F, so "../.." stays one segment, "..%2F.."; in a query a space becomes "+" and "&"
    // becomes %26, so "Death Knight&page=9" stays one className value.
    const std::vector<Case> cases = {
        {"health", [&] { (void)client_.WCLHealthCheck(); }, "/api/wcl/health"},
        {"zones 0", [&] { (void)client_.WCLGetZones(0); }, "/api/wcl/zones"},
        {"zones 1", [&] { (void)client_.WCLGetZones(1); }, "/api/wcl/zones?expansionId=1"},
        {"character", [&] { (void)client_.WCLGetCharacter("eu", "pyrewood-village", "Ann"); },
         "/api/wcl/character/eu/pyrewood-village/Ann"},
        {"parses", [&] { (void)client_.WCLGetCharacterParses("us", "faerlina", "Bob", 0, "dps"); },
         "/api/wcl/character/us/faerlina/Bob/parses?metric=dps"},
        {"parses zone", [&] { (void)client_.WCLGetCharacterParses("us", "faerlina", "Bob", 25, "hps"); },
         "/api/wcl/character/us/faerlina/Bob/parses?metric=hps&zoneId=25"},
        {"encounter", [&] { (void)client_.WCLGetEncounterRankings("us", "faerlina", "Bob", 649, "dps"); },
         "/api/wcl/character/us/faerlina/Bob/encounter/649?metric=dps"},
        {"report", [&] { (void)client_.WCLGetReport("aBc123"); }, "/api/wcl/report/aBc123"},
        {"world", [&] { (void)client_.WCLGetWorldRankings(649, "", "", "dps", 1); },
         "/api/wcl/rankings/encounter/649?metric=dps&page=1"},
        {"world class spec", [&] { (void)client_.WCLGetWorldRankings(649, "Warrior", "Fury", "dps", 3); },
         "/api/wcl/rankings/encounter/649?metric=dps&page=3&className=Warrior&specName=Fury"},
        {"summary", [&] { (void)client_.WCLGetFightSummary("abc", 7, ""); }, "/api/wcl/report/abc/fight/7/summary"},
        {"summary player", [&] { (void)client_.WCLGetFightSummary("abc", 7, "Mr Smith"); },
         "/api/wcl/report/abc/fight/7/summary?playerName=Mr+Smith"},
        {"table", [&] { (void)client_.WCLGetFightTable("abc", 7, "DamageDone", 0); },
         "/api/wcl/report/abc/fight/7/table?dataType=DamageDone"},
        {"table source", [&] { (void)client_.WCLGetFightTable("abc", 7, "Healing Done", 12); },
         "/api/wcl/report/abc/fight/7/table?dataType=Healing+Done&sourceId=12"},
        {"graph", [&] { (void)client_.WCLGetFightGraph("abc", 7, "Casts", 3); },
         "/api/wcl/report/abc/fight/7/graph?dataType=Casts&sourceId=3"},
        // Caller texts cannot change the path or add query keys.
        {"character unsafe", [&] { (void)client_.WCLGetCharacter("../..", "a/b", "x?y=1#z"); },
         "/api/wcl/character/..%2F../a%2Fb/x%3Fy=1%23z"},
        {"report unsafe", [&] { (void)client_.WCLGetReport("abc/fight/1"); }, "/api/wcl/report/abc%2Ffight%2F1"},
        {"world unsafe", [&] { (void)client_.WCLGetWorldRankings(1, "Death Knight&page=9", "a#b", "dps&x=1", 1); },
         "/api/wcl/rankings/encounter/1?metric=dps%26x%3D1&page=1&className=Death+Knight%26page%3D9&specName=a%23b"},
    };
    for (const auto& c : cases) EXPECT_EQ(targetOf(c.call), c.target) << c.name;
}

TEST_F(WCLTest, TokenGoesEverywhereButHealth) {
    client_.SetAuthToken("tok");
    (void)client_.WCLHealthCheck();
    // The token is already set here, as the report call on the same client shows next; the health
    // call leaves it out.
    EXPECT_EQ(cloud_.requests().back().header("authorization"), "");
    (void)client_.WCLGetReport("abc");
    EXPECT_EQ(cloud_.requests().back().header("authorization"), "Bearer tok");
    // An empty token removes the header again, rather than sending "Bearer " with nothing after
    // it.
    client_.SetAuthToken("");
    (void)client_.WCLGetReport("abc");
    EXPECT_EQ(cloud_.requests().back().header("authorization"), "");
}

// The text depends on the call as well as the status. A 404 has its own wording for character,
// report, ranking and summary calls, but zones gives the bare code. For other failures the report
// call drops the body "oops", while fight summary, table and graph append the body after a colon.
TEST_F(WCLTest, StatusMessages) {
    struct Case {
        std::string name;
        std::string path;
        int status;
        std::string body;
        std::function<std::string()> call;
        // Compared in full, except for the garbage case: its lambda keeps 27 characters, the
        // length of "failed to decode response: ".
        std::string message;
    };
    const std::vector<Case> cases = {
        {"zones 404", "/api/wcl/zones", 404, "", [&] { return client_.WCLGetZones(0).error().message(); },
         "API returned status 404"},
        {"character 404", "/api/wcl/character/a/b/c", 404, "",
         [&] { return client_.WCLGetCharacter("a", "b", "c").error().message(); }, "character not found"},
        {"parses 404", "/api/wcl/character/a/b/c/parses", 404, "",
         [&] { return client_.WCLGetCharacterParses("a", "b", "c", 0, "dps").error().message(); },
         "character not found"},
        {"encounter 404", "/api/wcl/character/a/b/c/encounter/5", 404, "",
         [&] { return client_.WCLGetEncounterRankings("a", "b", "c", 5, "dps").error().message(); },
         "character or encounter not found"},
        {"report 404", "/api/wcl/report/r", 404, "", [&] { return client_.WCLGetReport("r").error().message(); },
         "report not found"},
        {"world 404", "/api/wcl/rankings/encounter/5", 404, "",
         [&] { return client_.WCLGetWorldRankings(5, "", "", "dps", 1).error().message(); }, "encounter not found"},
        {"summary 404", "/api/wcl/report/r/fight/1/summary", 404, "",
         [&] { return client_.WCLGetFightSummary("r", 1, "").error().message(); }, "report or fight not found"},
        {"report 500", "/api/wcl/report/r", 500, "oops", [&] { return client_.WCLGetReport("r").error().message(); },
         "API returned status 500"},
        {"table 502", "/api/wcl/report/r/fight/1/table", 502, "Bad Gateway",
         [&] { return client_.WCLGetFightTable("r", 1, "DamageDone", 0).error().message(); },
         "API returned status 502: Bad Gateway"},
        {"graph 500", "/api/wcl/report/r/fight/1/graph", 500, R"({"error":"rate"})",
         [&] { return client_.WCLGetFightGraph("r", 1, "DamageDone", 0).error().message(); },
         R"(API returned status 500: {"error":"rate"})"},
        {"summary 403", "/api/wcl/report/r/fight/1/summary", 403, "no",
         [&] { return client_.WCLGetFightSummary("r", 1, "").error().message(); }, "API returned status 403: no"},
        {"report garbage", "/api/wcl/report/r", 200, "<html>",
         [&] { return client_.WCLGetReport("r").error().message().substr(0, 27); }, "failed to decode response: "},
    };
    for (const auto& c : cases) {
        // The answer has to be registered before the call. The path /api/wcl/report/r comes up
        // three times, with 404, 500 and 200, so a new registration has to replace the earlier
        // one.
        cloud_.on("GET", c.path, {.status = c.status, .body = c.body});
        EXPECT_EQ(c.call(), c.message) << c.name;
    }
    // The temporary FakeCloud dies at the end of this statement, leaving a URL that nobody listens
    // on. Both calls then fail to connect and put their own prefix before the same reason.
    Client down(FakeCloud().url(), 5s);
    EXPECT_EQ(down.WCLHealthCheck().error().message(), "WCL health check failed: Couldn't connect to server");
    EXPECT_EQ(down.WCLGetFightGraph("r", 1, "x", 0).error().message(),
              "failed to get fight graph: Couldn't connect to server");
}

TEST_F(WCLTest, HealthIsDecodedWhateverTheStatus) {
    // A 503 with a JSON body still counts as a health report. The body has no key for Connected,
    // which therefore reads false.
    cloud_.on("GET", "/api/wcl/health", {.status = 503, .body = R"({"configured":true})"});
    auto health = client_.WCLHealthCheck();
    ASSERT_TRUE(health) << health.error().message();
    EXPECT_TRUE(health->Configured);
    EXPECT_FALSE(health->Connected);

    // Even an error object decodes, because missing keys fall back to false.
    cloud_.on("GET", "/api/wcl/health", {.status = 500, .body = R"({"error":"down"})"});
    health = client_.WCLHealthCheck();
    ASSERT_TRUE(health);
    EXPECT_FALSE(health->Configured);

    cloud_.on("GET", "/api/wcl/health", {.status = 502, .body = "Bad Gateway"});
    EXPECT_TRUE(client_.WCLHealthCheck().error().message().starts_with("failed to decode response: "));
}

TEST_F(WCLTest, FreeFormPartsPassThroughUnchanged) {
    // The values probe what a typed model could lose: an integer beyond 32 bits, a fraction, a
    // null inside a nested list, and a fight with nothing but an id.
    const json report = json::parse(R"({"code":"abc","title":"Kara","startTime":1700000000000,
        "endTime":1700000900000,"zone":{"id":1007,"name":"Karazhan","big":12345678901234,"ratio":0.25},
        "owner":{"name":"Ann"},"fights":[{"id":1,"kill":true,"nested":{"list":[1,"two",null]}},{"id":2}],
        "masterData":{"actors":[{"id":5,"name":"Bob","type":"Player"}]}})");
    json withExtras = report;
    // Neither addition is in the expected result: the unknown key is dropped, and the empty guild
    // object is left out on encoding.
    withExtras["unknownKey"] = "dropped";
    withExtras["guild"] = json::object();
    cloud_.on("GET", "/api/wcl/report/abc", {.body = withExtras.dump()});
    auto decoded = client_.WCLGetReport("abc");
    ASSERT_TRUE(decoded) << decoded.error().message();
    EXPECT_EQ(json(*decoded), report);

    cloud_.on("GET", "/api/wcl/zones", {.body = R"([{"id":1007,"name":"Karazhan","expansion":{"id":1,"name":"TBC"},
        "encounters":[{"id":652,"name":"Attumen"}]},{"id":1,"name":"Bare"}])"});
    auto zones = client_.WCLGetZones(0);
    ASSERT_TRUE(zones) << zones.error().message();
    // The zone "Bare" has to come back without expansion and encounters, not with null or empty
    // ones.
    EXPECT_EQ(json(*zones), json::parse(R"([{"id":1007,"name":"Karazhan","expansion":{"id":1,"name":"TBC"},
        "encounters":[{"id":652,"name":"Attumen"}]},{"id":1,"name":"Bare"}])"));

    cloud_.on("GET", "/api/wcl/character/a/b/c", {.body = R"({"name":"Ann","server":"not an object"})"});
    // A known part of the wrong type fails the whole decoding, despite the valid name beside it.
    EXPECT_TRUE(client_.WCLGetCharacter("a", "b", "c").error().message().starts_with("failed to decode response: "));

    cloud_.on("GET", "/api/wcl/character/a/b/c/parses", {.body = R"({"name":"Ann","id":0,"zoneRankings":{}})"});
    auto parses = client_.WCLGetCharacterParses("a", "b", "c", 0, "dps");
    ASSERT_TRUE(parses);
    // An id of 0 and an empty zoneRankings object are left out on encoding, so the name alone
    // remains.
    EXPECT_EQ(json(*parses), json({{"name", "Ann"}}));
}

}  // namespace
}  // namespace velmora::cloud
