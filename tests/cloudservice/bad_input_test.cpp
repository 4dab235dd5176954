// Requests the program would never send: each gets a clear JSON error and
// nothing of it is stored.

#include <nlohmann/json.hpp>

#include "cloud/device_id.hpp"
#include "service_fixture.hpp"

namespace velmora::testing {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Builds a JSON array of count items with ids from 1, since id 0 is refused; items(2) holds ids 1
// and 2, both priced 100.
std::string items(size_t count) {
    std::string out = "[";
    for (size_t i = 0; i < count; ++i) {
        if (i) out += ",";
        out += R"({"itemId":)" + std::to_string(i + 1) + R"(,"price":100})";
    }
    return out + "]";
}

class BadInputTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        // A skip in the base SetUp returns only from that function, so without this check the
        // service would be started in a test already marked as skipped.
        if (IsSkipped()) return;
        // Limits are set before start(), so that the service runs with them. They are far enough
        // apart to be tested singly: 1001 items make about 28 KB, well below the 256 KiB body
        // limit, so that case fails on the count.
        config.limits.maxItems = 1000;
        config.maxBody = 256 * 1024;
        start();
        token = deviceClient(cloud::newDeviceID())->GetAuthToken();
    }
    std::string token;
};

TEST_F(BadInputTest, PriceSyncsThatAreRefusedWhole) {
    struct Case {
        const char* what;
        std::string body;
        int status;
        const char* error;  // a part of the message
    };
    const Case cases[] = {
        {"malformed JSON", R"({"realm":"R","faction":"Horde","items":[)", 400, "invalid JSON"},
        {"not an object", R"([1,2,3])", 400, "expected an object"},
        {"nested deeply", std::string(100, '[') + std::string(100, ']'), 400, "nested too deeply"},
        {"no realm", R"({"faction":"Horde","items":[]})", 400, "\"realm\": missing"},
        {"empty realm", R"({"realm":"  ","faction":"Horde","items":[]})", 400, "\"realm\": empty"},
        {"realm too long", R"({"realm":")" + std::string(65, 'x') + R"(","faction":"Horde","items":[]})", 400,
         "longer than 64 bytes"},
        {"control character", R"({"realm":"A\u0000B","faction":"Horde","items":[]})", 400,
         "control characters"},
        {"unknown faction", R"({"realm":"R","faction":"Scourge","items":[]})", 400, "unknown faction"},
        {"items not a list", R"({"realm":"R","faction":"Horde","items":{}})", 400,
         "\"items\": expected an array"},
        {"price as text",
         R"({"realm":"R","faction":"Horde","items":[{"itemId":1,"price":5},{"itemId":2,"price":"5"}]})", 400,
         "\"items[1].price\": expected an integer"},
        {"negative price",
         R"({"realm":"R","faction":"Horde","items":[{"itemId":1,"price":5},{"itemId":2,"price":-5}]})", 400,
         "\"items[1].price\": out of range"},
        {"fractional item", R"({"realm":"R","faction":"Horde","items":[{"itemId":1.5,"price":5}]})", 400,
         "expected an integer"},
        {"huge number",
         R"({"realm":"R","faction":"Horde","items":[{"itemId":1,"price":99999999999999999999}]})", 400,
         "price"},
        {"item id zero", R"({"realm":"R","faction":"Horde","items":[{"itemId":0,"price":5}]})", 400,
         "out of range"},
        {"too many items", R"({"realm":"R","faction":"Horde","items":)" + items(1001) + "}", 413,
         "too many items"},
        {"oversized body",
         R"({"realm":"R","faction":"Horde","items":[],"pad":")" + std::string(300 * 1024, 'x') + "\"}", 413,
         "request body too large"},
    };
    for (const auto& c : cases) {
        auto answer = postJson("/api/analytics/sync/prices", c.body, token);
        EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.body;
        EXPECT_EQ(answer.header("Content-Type"), "application/json") << c.what;
        // With exceptions off, a body that is not JSON gives a discarded value. The ASSERT below
        // then stops with the body shown, before value() could throw on something that is not an
        // object.
        auto parsed = json::parse(answer.body, nullptr, false);
        ASSERT_TRUE(parsed.is_object()) << c.what << ": " << answer.body;
        EXPECT_NE(parsed.value("error", "").find(c.error), std::string::npos)
            << c.what << ": " << answer.body;
    }
    // Counted after the whole table: no refused sync may leave a price, a market or a sync record
    // behind.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM prices"), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM markets"), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM price_syncs"), 0);
    // The largest accepted list goes through.
    EXPECT_EQ(postJson("/api/analytics/sync/prices",
                       R"({"realm":"R","faction":"horde","items":)" + items(1000) + "}", token)
                  .status,
              200);
    // One row for each of the 1000 ids shows that the limit is inclusive; the lower-case faction
    // was accepted as well.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM prices"), 1000);
}

TEST_F(BadInputTest, CharacterSyncsThatAreRefusedWhole) {
    // Two lists put a valid character before the broken one, so storing records while reading them
    // would leave "A" behind. The last body is valid JSON for an empty list and is accepted.
    const std::pair<std::string, int> cases[] = {
        {R"({"name":"A","realm":"R"})", 400},
        {R"([{"name":"A","realm":"R"},{"name":"","realm":"R"}])", 400},
        {R"([{"name":"A","realm":"R"},{"name":"B","realm":"R","level":"70"}])", 400},
        {R"([{"name":"A","realm":"R","professions":{"Mining":{"skill":"a lot"}}}])", 400},
        {R"([{"name":"A","realm":"R","gold":-1}])", 400},
        {"[" + std::string(201 * 30, ' ') + "]", 200},  // whitespace only: an empty list
    };
    for (const auto& [body, status] : cases) {
        EXPECT_EQ(postJson("/api/analytics/sync/characters", body, token).status, status) << body;
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM characters"), 0);
    std::string many = "[";
    // These 201 characters are valid one by one and are refused for their number, hence 413 rather
    // than 400.
    for (int i = 0; i < 201; ++i)
        many += (i ? "," : "") + std::string(R"({"name":"C)") + std::to_string(i) + R"(","realm":"R"})";
    EXPECT_EQ(postJson("/api/analytics/sync/characters", many + "]", token).status, 413);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM characters"), 0);
}

TEST_F(BadInputTest, SqlMeaningfulTextsAreOnlyData) {
    // Pasted into a statement, the realm would end the quoted string and begin a new command. The
    // name adds double quotes, LIKE wildcards and a backslash.
    const std::string realm = "Robert'); DROP TABLE prices;--";
    const std::string name = "Bobby \"Tables\" % _ \\ ' ; --";
    cloud::Client client(url(), 10s);
    client.SetAuthToken(token);
    cloud::PriceSyncRequest request = scan(realm, "Alliance", clock.now(), {{2589, 100}});
    request.Items[0].Name = name;
    auto synced = client.SyncPrices(request);
    ASSERT_TRUE(synced) << synced.error().message();
    ASSERT_TRUE(client.SyncCharacters({{.Name = name, .Realm = realm, .Faction = "Alliance"}}));

    auto crowd = client.GetCrowdPrices(realm, "Alliance");
    ASSERT_TRUE(crowd) << crowd.error().message();
    EXPECT_EQ(crowd->Realm, realm);
    EXPECT_EQ(crowd->Items.at("2589").ItemName, name);
    // A wildcard realm matches only itself.
    EXPECT_TRUE(client.GetCrowdPrices("%", "Alliance")->Items.empty());
    // As a LIKE pattern this would match the stored realm, which begins with "Robert'".
    EXPECT_TRUE(client.GetCrowdPrices("Robert'%", "Alliance")->Items.empty());
    // The table still exists and holds the one synced price.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM prices"), 1);
    auto realms = client.GetCrowdRealms();
    ASSERT_TRUE(realms);
    ASSERT_EQ(realms->size(), 1u);
    EXPECT_EQ((*realms)[0].Realm, realm);
    auto characters = json::parse(getWithToken("/api/analytics/characters", token).body)["characters"];
    EXPECT_EQ(characters[0]["name"], name);
}

TEST_F(BadInputTest, RequestsTheServiceDoesNotServe) {
    struct Case {
        std::string method;
        std::string path;
        std::vector<net::Header> headers;
        std::string body;
        int status;
    };
    // A known path with the wrong method gives 405, an unknown path 404. Without its faction the
    // crowd price path is no route at all (404), while an unknown faction is a bad request (400).
    // Another Authorization scheme or a 600-character token gets 401, and a path of 9001
    // characters 414.
    const std::vector<Case> cases = {
        {"GET", "/no/such/path", {}, "", 404},
        {"GET", "/auth/device", {}, "", 405},
        {"DELETE", "/api/analytics/sync/prices", {}, "", 405},
        {"POST", "/auth/device", {{"Content-Type", "text/plain"}}, R"({"device_id":"abc"})", 415},
        {"POST", "/auth/device", {{"Content-Type", "application/json"}}, R"({"device_id":"not/valid"})", 400},
        {"POST", "/auth/device", {{"Content-Type", "application/json"}}, R"({"device_id":42})", 400},
        // Pages of other sites get nothing: no CORS headers, no answers.
        {"POST",
         "/auth/device",
         {{"Content-Type", "application/json"}, {"Origin", "https://evil.example"}},
         R"({"device_id":"abc"})",
         403},
        {"OPTIONS",
         "/api/analytics/sync/prices",
         {{"Origin", "https://evil.example"}, {"Access-Control-Request-Method", "POST"}},
         "",
         403},
        {"GET", "/api/analytics/crowd/prices/R/Scourge", {}, "", 400},
        {"GET", "/api/analytics/crowd/prices/R", {}, "", 404},
        {"GET", "/api/analytics/characters", {}, "", 401},
        {"GET", "/auth/me", {{"Authorization", "Basic abc"}}, "", 401},
        {"GET", "/auth/me", {{"Authorization", "Bearer " + std::string(600, 'a')}}, "", 401},
        {"GET", "/" + std::string(9000, 'a'), {}, "", 414},
    };
    for (const auto& c : cases) {
        auto answer = http(c.method, c.path, c.body, c.headers);
        EXPECT_EQ(answer.status, c.status) << c.method << " " << c.path.substr(0, 60) << ": " << answer.body;
        EXPECT_TRUE(answer.header("Access-Control-Allow-Origin").empty());
        // The body of the refused preflight is left unchecked; the other refusals have to carry a
        // JSON error. contains() is false for a discarded value, so a body that is not JSON fails
        // here without throwing.
        if (c.method != "OPTIONS") {
            EXPECT_TRUE(json::parse(answer.body, nullptr, false).contains("error")) << c.path.substr(0, 60);
        }
    }
}

TEST_F(ServiceTest, AnswersAreNeverCompressedWhateverTheCallerAccepts) {
    start();
    const std::string token = deviceClient(cloud::newDeviceID())->GetAuthToken();
    for (const char* path : {"/health", "/api/wcl/health"}) {
        auto answer =
            http("GET", path, "", {{"Accept-Encoding", "br, gzip, deflate"}, {"Authorization", "Bearer " + token}});
        EXPECT_EQ(answer.status, 200) << path;
        EXPECT_TRUE(answer.header("Content-Encoding").empty()) << path;
        // A compressed body sent without its Content-Encoding header would pass the check above
        // but not parse here.
        EXPECT_FALSE(json::parse(answer.body, nullptr, false).is_discarded()) << path << ": " << answer.body;
    }
}

TEST_F(ServiceTest, RealmsOutsideTheAllowedListAreRefused) {
    // Set before start(), like the limits in the fixture above. One allowed name holds an
    // apostrophe, which must not get in the way of matching it.
    config.realms = {"Pyrewood Village", "Nek'Rosh"};
    start();
    auto device = deviceClient(cloud::newDeviceID());
    EXPECT_TRUE(device->SyncPrices(scan("Nek'Rosh", "Horde", clock.now(), {{1, 1}})));
    auto refused = device->SyncPrices(scan("Made Up", "Horde", clock.now(), {{1, 1}}));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "API returned status 400");
    // Writing to an unlisted realm is a bad request, while reading one is not found. Neither may
    // create a market, so the count below stays at the one from the accepted sync.
    auto crowd = device->GetCrowdPrices("Made Up", "Horde");
    ASSERT_FALSE(crowd);
    EXPECT_EQ(crowd.error().message(), "API returned status 404");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM markets"), 1);
}

}  // namespace
}  // namespace velmora::testing
