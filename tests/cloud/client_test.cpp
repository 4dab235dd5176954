/*
 * Exercises the cloud client over real HTTP connections, with an in-process FakeCloud standing in
 * for the service. A typical test registers a canned reply for a method and path, calls the
 * client, then checks both the decoded result and the request the fake recorded. Failures come in
 * three kinds that the tests keep apart: the transport breaks, the service answers with an error
 * status, or the body cannot be decoded. Each has its own message shape, and the texts are
 * compared literally, so rewording one in the client breaks a test here. Registering a route again
 * replaces its earlier reply, which lets one test step through several outcomes in order.
 */
#include "cloud/client.hpp"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cloud/fake_cloud.hpp"
#include "model/account.hpp"
#include "support/temp_dir.hpp"

namespace velmora::cloud {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::FakeCloud;
using testing::FakeReply;

// A base URL on which nothing listens.
std::string unreachableURL() {
    // The fake listens only for the lifetime of this local. The URL is copied into the return
    // value before the destructor runs, so the caller gets a well-formed address whose port has
    // just been closed.
    FakeCloud closed;
    return closed.url();
}

// GoogleTest builds a new fixture for each test, so tokens, replies and recorded requests never
// carry over from one TEST_F to the next.
class ClientTest : public ::testing::Test {
protected:
    // Must stay declared before client_: members are initialised in declaration order and client_
    // reads the fake's URL. Destruction runs in reverse, so the client goes away while the server
    // still exists.
    FakeCloud cloud_;
    Client client_{cloud_.url(), 10s};
};

TEST_F(ClientTest, HealthCheckOutcomes) {
    // The body is deliberately not JSON: a health check is decided by the status alone, and
    // parsing the body would turn this 200 into a failure.
    cloud_.on("GET", "/health", {.status = 200, .body = "not even json"});
    EXPECT_TRUE(client_.HealthCheck());

    cloud_.on("GET", "/health", {.status = 503});
    auto unhealthy = client_.HealthCheck();
    ASSERT_FALSE(unhealthy);
    EXPECT_EQ(unhealthy.error().message(), "service unhealthy: status 503");

    // Transport failures are prefixed with the operation, while the part after the colon is
    // libcurl's own text for a refused connection. A libcurl that words it differently would fail
    // the comparison.
    Client down(unreachableURL(), 5s);
    auto failed = down.HealthCheck();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message(), "health check failed: Couldn't connect to server");

    // Even with a token set, the health request must go out without an authorization header. In
    // this suite an absent header reads as an empty string.
    client_.SetAuthToken("secret-token");
    cloud_.on("GET", "/health", {.status = 200});
    EXPECT_TRUE(client_.HealthCheck());
    EXPECT_EQ(cloud_.requests().back().header("authorization"), "");
}

TEST_F(ClientTest, ValidateTokenOutcomes) {
    // With no token the answer is known in advance, so the client reports TokenInvalid and sends
    // nothing. The empty request list proves the second half.
    EXPECT_EQ(client_.ValidateToken(), TokenStatus::TokenInvalid);
    EXPECT_TRUE(cloud_.requests().empty());

    client_.SetAuthToken("tok-1");
    struct Case {
        int status;
        TokenStatus expected;
    };
    // Only an explicit refusal, 401 or 403, marks the token as invalid. Other failures, such as
    // 500 or 404, say nothing about the token and yield TokenUnverified, so a service outage is
    // not mistaken for a bad token.
    for (const auto& c : {Case{200, TokenStatus::TokenValid}, Case{401, TokenStatus::TokenInvalid},
                          Case{403, TokenStatus::TokenInvalid}, Case{500, TokenStatus::TokenUnverified},
                          Case{404, TokenStatus::TokenUnverified}}) {
        cloud_.on("GET", "/auth/me", {.status = c.status, .body = "{}"});
        EXPECT_EQ(client_.ValidateToken(), c.expected) << c.status;
        EXPECT_EQ(cloud_.requests().back().header("authorization"), "Bearer tok-1");
    }

    // An unreachable service counts like a 500: the token could not be checked, which differs from
    // having been rejected.
    Client down(unreachableURL(), 5s);
    down.SetAuthToken("tok");
    EXPECT_EQ(down.ValidateToken(), TokenStatus::TokenUnverified);
}

TEST_F(ClientTest, FetchUserOutcomes) {
    // Unlike ValidateToken, which maps a missing token to a status value, FetchUser returns an
    // error, again before any request is made.
    auto none = client_.FetchUser();
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().message(), "no auth token");
    EXPECT_TRUE(cloud_.requests().empty());

    client_.SetAuthToken("tok");
    // The reply carries an extra key, "x", that the client does not know. Decoding has to ignore
    // it so that the service can add fields without breaking older clients.
    cloud_.on("GET", "/auth/me",
              {.body = R"({"id":"u1","email":"a@b.c","name":"Ann","picture":"http://p","created_at":"2024","x":1})"});
    auto user = client_.FetchUser();
    ASSERT_TRUE(user) << user.error().message();
    // The result has two layers: the outer one tells whether the call worked, the inner one
    // whether there is a user. Both must be checked before the fields are read.
    ASSERT_TRUE(user->has_value());
    EXPECT_EQ((*user)->ID, "u1");
    EXPECT_EQ((*user)->Email, "a@b.c");
    EXPECT_EQ((*user)->Name, "Ann");
    EXPECT_EQ((*user)->Picture, "http://p");
    EXPECT_EQ((*user)->CreatedAt, "2024");

    // An empty email is a successful call without a user, even though an id is present. Callers
    // that test only the outer result would dereference an empty inner value.
    cloud_.on("GET", "/auth/me", {.body = R"({"id":"u1","email":""})"});
    auto noEmail = client_.FetchUser();
    ASSERT_TRUE(noEmail);
    EXPECT_FALSE(noEmail->has_value());

    struct Case {
        FakeReply reply;
        std::string message;
    };
    // 401 has its own text, but 403 falls in with the unexpected statuses here, although
    // ValidateToken treats both as an invalid token.
    for (const auto& c : std::vector<Case>{{{.status = 401}, "token invalid or expired"},
                                           {{.status = 403}, "unexpected status 403"},
                                           {{.status = 500}, "unexpected status 500"}}) {
        cloud_.on("GET", "/auth/me", c.reply);
        auto failed = client_.FetchUser();
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().message(), c.message);
    }
    // Decode failures come back without a prefix.
    cloud_.on("GET", "/auth/me", {.body = R"({"email":42})"});
    // The number 42 in a string field is rejected, not converted, and the message names the key
    // together with the expected and actual types.
    auto wrongType = client_.FetchUser();
    ASSERT_FALSE(wrongType);
    EXPECT_EQ(wrongType.error().message(), "cannot decode \"email\": expected string, got number");
}

// Device sign-in is how a token is obtained, so an old token must not be attached. The test sets
// "old" first and then expects an empty authorization header.
TEST_F(ClientTest, DeviceAuthSendsTheIdentifierWithoutToken) {
    client_.SetAuthToken("old");
    cloud_.on("POST", "/auth/device", {.body = R"({"token":"anon","user_id":"user-123456789","is_anonymous":true})"});
    auto answer = client_.DeviceAuth("1234-abcd");
    ASSERT_TRUE(answer) << answer.error().message();
    EXPECT_EQ(answer->Token, "anon");
    EXPECT_EQ(answer->UserID, "user-123456789");
    EXPECT_TRUE(answer->IsAnonymous);
    auto sent = cloud_.requests().back();
    // Bodies are compared as parsed JSON, so key order and whitespace do not matter, while an
    // additional or absent key still fails the test.
    EXPECT_EQ(json::parse(sent.body), json({{"device_id", "1234-abcd"}}));
    EXPECT_EQ(sent.header("content-type"), "application/json");
    EXPECT_EQ(sent.header("authorization"), "");

    cloud_.on("POST", "/auth/device", {.status = 500});
    EXPECT_EQ(client_.DeviceAuth("x").error().message(), "device auth failed: status 500");
    cloud_.on("POST", "/auth/device", {.body = "<html>"});
    // Only the prefix is compared, because the rest of the message describes what went wrong in
    // decoding and is not pinned down here.
    EXPECT_TRUE(client_.DeviceAuth("x").error().message().starts_with("failed to decode response: "));
}

TEST_F(ClientTest, SyncCharactersNeedsATokenAndOmitsEmptyFields) {
    // Leaves race, class, level, professions and gold at their defaults, to show below which of
    // them disappear from the JSON.
    CharacterSyncRequest bare{.Name = "Ann", .Realm = "Pyrewood Village", .Faction = "Alliance"};
    // Without a token the upload is refused locally, and the empty request list confirms that no
    // character data left the client.
    auto refused = client_.SyncCharacters({bare});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "not authenticated");
    EXPECT_TRUE(cloud_.requests().empty());

    client_.SetAuthToken("tok");
    cloud_.on("POST", "/api/analytics/sync/characters", {.body = R"({"status":"ok","characters":2})"});
    // Sets each optional field, so that together with bare both the written and the omitted form
    // are covered in one request. The profession pair 375, 375 becomes skill and maxSkill.
    CharacterSyncRequest full{.Name = "Bob",
                              .Realm = "R",
                              .Faction = "Horde",
                              .Race = "Orc",
                              .ClassName = "Warrior",
                              .Level = 70,
                              .Professions = {{"Mining", {375, 375}}},
                              .Gold = 123456,
                              .IsMain = true};
    auto answer = client_.SyncCharacters({bare, full});
    ASSERT_TRUE(answer) << answer.error().message();
    EXPECT_EQ(answer->Status, "ok");
    EXPECT_EQ(answer->Characters, 2);
    auto sent = cloud_.requests().back();
    EXPECT_EQ(sent.header("authorization"), "Bearer tok");
    // The body is a top-level array, without a wrapping object. For bare the unset fields are left
    // out, but isMain is still written as false, so a receiver can tell "not the main character"
    // without relying on an absent key.
    EXPECT_EQ(json::parse(sent.body),
              json::parse(R"([{"name":"Ann","realm":"Pyrewood Village","faction":"Alliance","isMain":false},
                {"name":"Bob","realm":"R","faction":"Horde","race":"Orc","class":"Warrior","level":70,
                 "professions":{"Mining":{"skill":375,"maxSkill":375}},"gold":123456,"isMain":true}])"));

    struct Case {
        int status;
        std::string message;
    };
    // A 401 is turned into advice for the user to log in again; the 500 shows the generic text
    // that carries the number.
    for (const auto& c : std::vector<Case>{{401, "authentication expired - please log in again"},
                                           {500, "API returned status 500"}}) {
        cloud_.on("POST", "/api/analytics/sync/characters", {.status = c.status});
        EXPECT_EQ(client_.SyncCharacters({bare}).error().message(), c.message);
    }
}

// Price uploads, unlike character uploads, are accepted from clients that have not signed in. A
// token is attached when there is one, which the second half checks on a failing reply.
TEST_F(ClientTest, SyncPricesIsSentWithOrWithoutToken) {
    cloud_.on("POST", "/api/analytics/sync/prices",
              {.body = R"({"status":"ok","items_received":2,"realm":"R","faction":"Horde"})"});
    // The second item has no name and a price of 0. In the expected body its name is omitted but
    // "price":0 stays, so zero is sent as a real value and not treated as unset.
    PriceSyncRequest request{.Realm = "R",
                             .Faction = "Horde",
                             .ScanTime = 1700000000,
                             .Items = {{.ItemID = 1, .Name = "Ore", .Price = 50}, {.ItemID = 2, .Price = 0}}};
    auto answer = client_.SyncPrices(request);
    ASSERT_TRUE(answer) << answer.error().message();
    EXPECT_EQ(answer->ItemsReceived, 2);
    auto sent = cloud_.requests().back();
    EXPECT_EQ(sent.header("authorization"), "");
    EXPECT_EQ(json::parse(sent.body), json::parse(R"({"realm":"R","faction":"Horde","scanTime":1700000000,
        "items":[{"itemId":1,"name":"Ore","price":50},{"itemId":2,"price":0}]})"));

    client_.SetAuthToken("tok");
    // 429 gets a text of its own about the rate limit, whereas 502 below falls through to the
    // generic status message.
    cloud_.on("POST", "/api/analytics/sync/prices", {.status = 429});
    EXPECT_EQ(client_.SyncPrices(request).error().message(), "rate limit exceeded - sign in for unlimited syncs");
    EXPECT_EQ(cloud_.requests().back().header("authorization"), "Bearer tok");
    cloud_.on("POST", "/api/analytics/sync/prices", {.status = 502});
    EXPECT_EQ(client_.SyncPrices(request).error().message(), "API returned status 502");
}

// Realm and faction are free text that becomes part of the URL path, so a character with a meaning
// in URLs must not split the segment or start a query. For example "a/b" has to arrive as a%2Fb,
// one segment and not two.
TEST_F(ClientTest, CrowdPricesPathSegmentsAreEncoded) {
    client_.SetAuthToken("tok");
    struct Case {
        std::string realm, faction, path;
    };
    // Space, slash, apostrophe, question mark and hash are escaped, while = & $ + : @ ~ pass
    // unchanged. Non-ASCII letters are escaped byte by byte from UTF-8: Æ is the two bytes C3 86
    // and becomes %C3%86.
    const std::vector<Case> cases = {
        {"Pyrewood Village", "Alliance", "/api/analytics/crowd/prices/Pyrewood%20Village/Alliance"},
        {"a/b", "Horde", "/api/analytics/crowd/prices/a%2Fb/Horde"},
        {"Zul'jin?x=1#y", "H&m", "/api/analytics/crowd/prices/Zul%27jin%3Fx=1%23y/H&m"},
        {"Ærøy", "$+:@~", "/api/analytics/crowd/prices/%C3%86r%C3%B8y/$+:@~"},
    };
    for (const auto& c : cases) {
        cloud_.on("GET", c.path, {.body = R"({"realm":"x","items":{}})"});
        auto answer = client_.GetCrowdPrices(c.realm, c.faction);
        ASSERT_TRUE(answer) << c.realm << ": " << answer.error().message();
        // Compares the raw request target, before any decoding. A check on decoded text would also
        // pass if the escaping differed.
        EXPECT_EQ(cloud_.requests().back().target, c.path);
        // Crowd prices are fetched anonymously: a token was set at the top of the test, yet none
        // is sent.
        EXPECT_EQ(cloud_.requests().back().header("authorization"), "");
    }

    cloud_.on("GET", "/api/analytics/crowd/prices/R/Horde", {.body = R"({"realm":"R","faction":"Horde",
        "item_count":7,"last_aggregation":"2024-05-01T00:00:00Z","items":{"42":{"item_id":42,"item_name":"Ore",
        "min_price":1,"max_price":9,"avg_price":5,"median_price":4,"num_reports":12,"last_updated":"t"}}})"});
    auto prices = client_.GetCrowdPrices("R", "Horde");
    ASSERT_TRUE(prices) << prices.error().message();
    EXPECT_EQ(prices->ItemCount, 7);
    EXPECT_EQ(prices->LastAggregation, "2024-05-01T00:00:00Z");
    ASSERT_EQ(prices->Items.count("42"), 1u);
    // The item is built by position, and its numbers are all different (min 1, max 9, average 5,
    // median 4, reports 12), so two swapped fields in the decoder or the struct would show up.
    EXPECT_EQ(prices->Items.at("42"), (CrowdPriceItem{42, "Ore", 1, 9, 5, 4, 12, "t"}));

    cloud_.on("GET", "/api/analytics/crowd/prices/R/Horde", {.status = 500});
    // A status failure has no operation prefix, but the connection failure below does. Callers
    // that add their own prefix get both.
    EXPECT_EQ(client_.GetCrowdPrices("R", "Horde").error().message(), "API returned status 500");
    Client down(unreachableURL(), 5s);
    EXPECT_EQ(down.GetCrowdPrices("R", "Horde").error().message(),
              "failed to get crowd prices: Couldn't connect to server");
}

TEST_F(ClientTest, CrowdRealmsAreUnwrapped) {
    cloud_.on("GET", "/api/analytics/crowd/realms",
              {.body = R"({"realms":[{"realm":"R","faction":"Horde","item_count":3,"last_updated":"t"}]})"});
    // The service wraps the list in a "realms" object, and the client hands back the bare vector.
    auto realms = client_.GetCrowdRealms();
    ASSERT_TRUE(realms) << realms.error().message();
    EXPECT_EQ(*realms, (std::vector<CrowdRealm>{{"R", "Horde", 3, "t"}}));

    cloud_.on("GET", "/api/analytics/crowd/realms", {.body = "{}"});
    // An object without the "realms" key is a valid empty list, not a decode failure.
    EXPECT_TRUE(client_.GetCrowdRealms()->empty());
    cloud_.on("GET", "/api/analytics/crowd/realms", {.status = 503});
    EXPECT_EQ(client_.GetCrowdRealms().error().message(), "API returned status 503");
    Client down(unreachableURL(), 5s);
    EXPECT_EQ(down.GetCrowdRealms().error().message(), "failed to get crowd realms: Couldn't connect to server");
}

TEST_F(ClientTest, ChatSendsContextQuestionAndHistory) {
    cloud_.on("POST", "/api/chat", {.body = R"({"response":"Sell ore","sources":["a"],
        "suggestedActions":[{"character":"Ann","action":"sell","profit":500}]})"});
    // A null account is allowed and is sent as an explicit "userContext":null instead of being
    // dropped. The history keeps its order, which the array comparison below verifies.
    auto answer = client_.Chat(nullptr, "what now?", {{"user", "hi"}, {"assistant", "hello"}});
    ASSERT_TRUE(answer) << answer.error().message();
    EXPECT_EQ(answer->Response, "Sell ore");
    EXPECT_EQ(answer->Sources, std::vector<std::string>{"a"});
    ASSERT_EQ(answer->SuggestedActions.size(), 1u);
    EXPECT_EQ(answer->SuggestedActions[0].Profit, 500);
    auto sent = cloud_.requests().back();
    EXPECT_EQ(json::parse(sent.body), json::parse(R"({"userContext":null,"question":"what now?",
        "conversationHistory":[{"role":"user","content":"hi"},{"role":"assistant","content":"hello"}]})"));
    EXPECT_EQ(sent.header("authorization"), "");

    // With an account present the context becomes an object. Only one field is checked, since the
    // full account serialisation is not the subject here.
    model::AccountData account;
    account.TotalGold = 99;
    client_.SetAuthToken("tok");
    ASSERT_TRUE(client_.Chat(&account, "q", {}));
    sent = cloud_.requests().back();
    EXPECT_EQ(sent.header("authorization"), "Bearer tok");
    EXPECT_EQ(json::parse(sent.body)["userContext"]["totalGold"], 99);

    cloud_.on("POST", "/api/chat", {.status = 500});
    EXPECT_EQ(client_.Chat(nullptr, "q", {}).error().message(), "API returned status 500");
}

// Query logging is best effort: no token means a silent success without a request, and even a 500
// from the service counts as success. Only a transport failure is reported to the caller.
TEST_F(ClientTest, LogQueryNeedsATokenAndIgnoresTheStatus) {
    QueryLogRequest request{.Question = "q", .Response = "r", .Provider = "claude", .TotalGold = 5};
    EXPECT_TRUE(client_.LogQuery(request));
    EXPECT_TRUE(cloud_.requests().empty());

    client_.SetAuthToken("tok");
    cloud_.on("POST", "/api/log-query", {.status = 500});
    EXPECT_TRUE(client_.LogQuery(request));
    auto sent = cloud_.requests().back();
    EXPECT_EQ(sent.header("authorization"), "Bearer tok");
    EXPECT_EQ(json::parse(sent.body), json::parse(R"({"question":"q","response":"r","provider":"claude",
        "totalGold":5})"));

    Client down(unreachableURL(), 5s);
    down.SetAuthToken("tok");
    // The libcurl text arrives without an operation prefix, as it also does for FetchUser in the
    // timeout test.
    EXPECT_EQ(down.LogQuery(request).error().message(), "Couldn't connect to server");
}

TEST_F(ClientTest, GarbageBodiesAreDecodeFailures) {
    client_.SetAuthToken("tok");
    // The bodies fail at different depths: "<html>" is not JSON at all, "[1,2]" is valid JSON of
    // the wrong shape, and the last one is well formed until a nested count turns out to be a
    // string.
    for (const char* body : {"", "<html>", "[1,2]", R"({"items":{"1":{"num_reports":"many"}}})"}) {
        cloud_.on("GET", "/api/analytics/crowd/prices/R/H", {.body = body});
        auto answer = client_.GetCrowdPrices("R", "H");
        ASSERT_FALSE(answer) << body;
        EXPECT_TRUE(answer.error().message().starts_with("failed to decode response: ")) << answer.error().message();
    }
    // Null and unknown keys decode to empty values.
    cloud_.on("GET", "/api/analytics/crowd/prices/R/H", {.body = R"({"realm":null,"other":[1]})"});
    // Leniency ends at type errors: a null realm is read as an empty string and the unknown
    // "other" key is skipped, while a wrong type above made the entire call fail.
    auto lenient = client_.GetCrowdPrices("R", "H");
    ASSERT_TRUE(lenient) << lenient.error().message();
    EXPECT_EQ(lenient->Realm, "");
}

TEST_F(ClientTest, HugeBodiesFailInsteadOfFillingMemory) {
    // The JSON around the filler adds 12 bytes to kMaxResponseBytes, so the body is just over the
    // limit. The expected text is libcurl's size error, so the transfer itself is stopped, before
    // decoding starts.
    cloud_.on("GET", "/api/analytics/crowd/prices/R/H",
             {.body = "{\"items\":\"" + std::string(kMaxResponseBytes, 'x') + "\"}"});
    EXPECT_EQ(client_.GetCrowdPrices("R", "H").error().message(),
              "failed to get crowd prices: Maximum file size exceeded");
}

// Uses its own client with a 500 ms limit instead of the fixture's 10 s, because about a dozen
// calls here each wait for the full timeout.
TEST(ClientTimeout, AServerThatNeverAnswersCostsTheTimeOut) {
    FakeCloud cloud;
    Client client(cloud.url(), 500ms);
    client.SetAuthToken("tok");
    // Registers each path for both methods, so the loop need not know which method a call uses. A
    // path left out would get an ordinary answer and not a hang.
    for (const char* method : {"GET", "POST"}) {
        for (const char* path : {"/health", "/auth/device", "/auth/me", "/api/chat", "/api/analytics/sync/prices",
                                 "/api/analytics/sync/characters", "/api/analytics/crowd/prices/R/H",
                                 "/api/analytics/crowd/realms", "/api/log-query", "/api/wcl/report/abc"}) {
            cloud.on(method, path, {.hang = true});
        }
    }
    struct Case {
        std::string name;
        std::function<std::string()> run;
        std::string message;
    };
    // The lambdas call error() directly and so depend on the call failing. "user" and "log" return
    // the bare libcurl text; the others put their operation in front.
    const std::vector<Case> cases = {
        {"health", [&] { return client.HealthCheck().error().message(); }, "health check failed: Timeout was reached"},
        {"device", [&] { return client.DeviceAuth("d").error().message(); },
         "failed to send request: Timeout was reached"},
        {"user", [&] { return client.FetchUser().error().message(); }, "Timeout was reached"},
        {"chat", [&] { return client.Chat(nullptr, "q", {}).error().message(); },
         "failed to send request: Timeout was reached"},
        {"prices", [&] { return client.SyncPrices({}).error().message(); },
         "failed to send request: Timeout was reached"},
        {"characters", [&] { return client.SyncCharacters({}).error().message(); },
         "failed to send request: Timeout was reached"},
        {"crowd", [&] { return client.GetCrowdPrices("R", "H").error().message(); },
         "failed to get crowd prices: Timeout was reached"},
        {"realms", [&] { return client.GetCrowdRealms().error().message(); },
         "failed to get crowd realms: Timeout was reached"},
        {"log", [&] { return client.LogQuery({}).error().message(); }, "Timeout was reached"},
        {"report", [&] { return client.WCLGetReport("abc").error().message(); },
         "failed to get report: Timeout was reached"},
    };
    for (const auto& c : cases) {
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(c.run(), c.message) << c.name;
        // The bound is far above the 500 ms timeout so that a slow machine does not fail the test.
        // It is there to catch a call that ignores the timeout.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 20s) << c.name;
    }
    // Checked apart from the table because ValidateToken returns a status value and has no error
    // message.
    EXPECT_EQ(client.ValidateToken(), TokenStatus::TokenUnverified);
}

// The error kind lets callers distinguish "does not exist" from "went wrong" without reading the
// message. The zones call shows that a 404 sets NotFound even when its text is the generic one.
TEST_F(ClientTest, AServiceAnswerOf404IsAThingNotFound) {
    cloud_.on("GET", "/api/wcl/report/gone", {.status = 404});
    auto report = client_.WCLGetReport("gone");
    ASSERT_FALSE(report);
    EXPECT_EQ(report.error().message(), "report not found");
    EXPECT_EQ(report.error().kind(), ErrorKind::NotFound);

    cloud_.on("GET", "/api/wcl/zones", {.status = 404});
    auto zones = client_.WCLGetZones(0);
    ASSERT_FALSE(zones);
    EXPECT_EQ(zones.error().message(), "API returned status 404");
    EXPECT_EQ(zones.error().kind(), ErrorKind::NotFound);

    // The body contains the words "report not found", but the status is 500. The kind must follow
    // the status, so a search through the message text would give the wrong answer here.
    cloud_.on("GET", "/api/wcl/report/broken", {.status = 500, .body = "report not found in cache"});
    auto broken = client_.WCLGetReport("broken");
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().kind(), ErrorKind::Failure);
}

TEST(ClientToken, ErrorTextsNeverCarryTheToken) {
    // Created before the client, so that log lines written during its construction and during the
    // calls are captured too.
    velmora::testing::LogCapture logs;
    FakeCloud cloud;
    Client client(cloud.url(), 5s);
    const std::string token = "very-secret-token-value";
    client.SetAuthToken(token);
    cloud.on("GET", "/api/wcl/report/x", {.status = 502, .body = "Bad Gateway"});
    std::vector<std::string> messages = {
        client.FetchUser().error().message(),
        client.SyncCharacters({}).error().message(),
        client.WCLGetFightTable("x", 1, "DamageDone", 0).error().message(),
        client.Chat(nullptr, "q", {}).error().message(),
    };
    // Searches for the token as a substring, so it would also be found inside a longer text such
    // as a quoted header. The same check is then made on the captured log.
    for (const auto& message : messages) EXPECT_EQ(message.find(token), std::string::npos) << message;
    EXPECT_FALSE(logs.contains(token));
}

}  // namespace
}  // namespace velmora::cloud
