// The cloud service as the app wires it: start-up sign-in and token check,
// the callback listener, the bound operations and shutdown.

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/app.hpp"
#include "app/bindings.hpp"
#include "app/build_config.hpp"
#include "cloud/fake_cloud.hpp"
#include "discovery/game_files.hpp"
#include "net/http_client.hpp"
#include "store/database.hpp"
#include "support/app_config.hpp"
#include "support/listening_port.hpp"
#include "support/temp_dir.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;
using testing::FakeCloud;

// The device sign-in answer that SetUp installs for each test. Tests compare stored and sent
// tokens with "anon-TOKEN-1", and the upper-case TOKEN in it is the text the first test looks for
// in the log.
constexpr auto kDeviceOK = R"({"token":"anon-TOKEN-1","user_id":"device-user-1","is_anonymous":true})";

// Waits up to 20 seconds for `condition`.
template <typename F>
bool eventually(F condition) {
    // 2000 sleeps of 10 ms make the 20 seconds. Time spent inside the condition comes on top, so a
    // condition that calls the app can stretch the wait.
    for (int i = 0; i < 2000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(10ms);
    }
    // One last look after the final sleep, so that a condition which came true during it still
    // counts.
    return condition();
}

// Fixture for one test: a temporary folder, a fake cloud and the apps that run against both. Each
// newApp call stands for another run of the program on the same folder, which is how a test sees
// what an earlier run stored. Tests change the cloud's answers between runs and read the outcome
// from settings, requests, opened addresses and events.
class AppCloudTest : public ::testing::Test {
protected:
    void SetUp() override {
        velmora::testing::isolateUserFolders(dir.path());
        // The tests share one process environment, and APIURLFromTheEnvironment leaves API_URL
        // set. Without this, a value from there or from the developer's shell would carry over
        // into the next test.
        unsetenv("API_URL");
        setenv("HOME", home.c_str(), 1);
        fs::create_directories(home);
        // Both answers must be in place before an app starts, because start-up already calls the
        // cloud. A test that needs another outcome registers the same method and path again, which
        // replaces the answer.
        cloud.on("POST", "/auth/device", {.body = kDeviceOK});
        cloud.on("GET", "/auth/me", {.body = R"({"id":"u1","email":"ann@example.com","name":"Ann"})"});
    }
    void TearDown() override {
        // Stops the apps while all fixture members still exist. Members are destroyed in reverse
        // order, so mu, opened and events go before apps, yet the callbacks set in newApp use
        // them. Apps that a test already stopped get a second shutdown here, so shutdown must bear
        // being repeated.
        for (auto& app : apps) app->shutdown();
    }

    // A new app (a new run of the program) on the same folders; its sign-in
    // callback on `callbackPort` (0: any free port).
    App& newApp(uint16_t callbackPort = 0, bool useStoredSignIn = true) {
        // The vector holds pointers, so the App& handed to a test stays valid when a later newApp
        // makes the vector grow.
        apps.push_back(std::make_unique<App>(velmora::testing::changed(
            velmora::testing::appConfigUnder(dir.path(), cloud.url()), [&](AppConfig& config) {
                config.gameSearch = {home, {}};
                config.authCallbackPort = callbackPort;
                config.useStoredSignIn = useStoredSignIn;
            })));
        App& app = *apps.back();
        // Records the address in place of opening a browser and reports success. The lock is
        // needed because the app may call back from a thread other than the test's.
        app.cloud().setURLOpener([this](const std::string& url) {
            std::lock_guard lock(mu);
            opened.push_back(url);
            return Status{};
        });
        // Name and arguments are joined without a separator, so an event reads like
        // auth-callback["user-TOKEN-9"].
        app.core().setEventSink([this](const std::string& name, const std::string& args) {
            std::lock_guard lock(mu);
            events.push_back(name + args);
        });
        return app;
    }
    App& startedApp() {
        App& app = newApp();
        app.startup(false);
        return app;
    }
    // A failed read gives "<error>", which keeps it apart from a setting that is empty. The slow
    // sign-in test uses this to see that the database is closed after shutdown.
    std::string setting(App& app, const char* key) {
        return app.core().db()->GetSetting(key).value_or("<error>");
    }
    std::vector<std::string> seenEvents() {
        std::lock_guard lock(mu);
        return events;
    }
    // Plays the browser: a real HTTP request to the app's own listener. If no answer comes, the
    // test is marked failed and an empty response returned, so callers can go on reading the body.
    net::Response callback(App& app, const std::string& query) {
        auto response = net::perform({.url = app.cloud().authCallbackAddress() + query, .timeout = 10s});
        EXPECT_TRUE(response) << response.error().message();
        return response ? *response : net::Response{};
    }
    // Calls an operation by name through Bindings, as JSON in and JSON out. A failure becomes
    // {"error": message}, so a test can compare success and failure alike; an operation without a
    // result gives null. The Bindings object lives for one call, so anything that must last
    // between calls has to be in the app.
    json call(App& app, const std::string& name, const json& args = json::array()) {
        Bindings bindings(app);
        auto answer = bindings.call(name, args);
        if (!answer) return json{{"error", answer.error().message()}};
        return *answer;
    }

    // Must stay ahead of home, which is built from it: members are initialised in the order they
    // are declared.
    velmora::testing::TempDir dir;
    fs::path home = dir.path() / "home";
    // Declared before apps and therefore destroyed after them, so the cloud's address stays served
    // for as long as an app exists.
    FakeCloud cloud;
    std::vector<std::unique_ptr<App>> apps;
    // Guards opened and events, which the app's callbacks fill while the test reads them.
    std::mutex mu;
    std::vector<std::string> opened;
    std::vector<std::string> events;
};

// Two runs on one folder: the first has no token and gets one from the device sign-in; the second
// finds that token stored and only has it checked.
TEST_F(AppCloudTest, FirstRunSignsInAsDeviceAndTheSecondChecksTheToken) {
    velmora::testing::LogCapture logs;
    App& first = startedApp();
    EXPECT_TRUE(logs.contains("startup: initializing API client with URL: " + cloud.url()));
    EXPECT_TRUE(logs.contains("startup: no auth token, running device auth..."));
    EXPECT_TRUE(logs.contains("startup: device auth completed"));
    EXPECT_TRUE(logs.contains("startup: starting auth callback server..."));
    EXPECT_TRUE(first.cloud().authServerServing());
    const std::string id = setting(first, "device_id");
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(setting(first, "auth_token"), "anon-TOKEN-1");
    EXPECT_EQ(first.core().cloudClient()->GetAuthToken(), "anon-TOKEN-1");
    EXPECT_EQ(call(first, "GetAuthState"),
              json({{"isAuthenticated", false}, {"token", "anon-TOKEN-1"}, {"deviceId", id}}));
    EXPECT_EQ(call(first, "GetDeviceID"), id);
    first.shutdown();
    EXPECT_FALSE(first.cloud().authServerServing());

    // Drops the first run's requests, so the counts below speak of the second run alone.
    cloud.clearRequests();
    App& second = startedApp();
    EXPECT_TRUE(logs.contains("startup: loaded auth token from database, validating in background..."));
    // The check runs in the background, so its log line has to be awaited before the requests are
    // counted.
    EXPECT_TRUE(eventually([&] { return logs.contains("startup: auth token is valid"); }));
    EXPECT_EQ(setting(second, "device_id"), id);
    EXPECT_EQ(cloud.requestsTo("/auth/device").size(), 0u);
    ASSERT_EQ(cloud.requestsTo("/auth/me").size(), 1u);
    EXPECT_EQ(cloud.requestsTo("/auth/me")[0].header("authorization"), "Bearer anon-TOKEN-1");
    // The match depends on case: the start-up messages say "token" in small letters, while the
    // token's own text has it in capitals. A hit would mean that the token itself was logged.
    EXPECT_FALSE(logs.contains("TOKEN"));
}

// Three runs on one folder show how the answer to the token check decides: a 500 says nothing
// about the token and keeps it, a 401 rejects it and leads to a new device sign-in.
TEST_F(AppCloudTest, TokenCheckOutcomes) {
    velmora::testing::LogCapture logs;
    App& first = startedApp();
    // Stores a user by hand, so that there is something for the rejected token to take with it
    // further down.
    ASSERT_TRUE(first.core().db()->SetSetting("auth_user", R"({"id":"u1","email":"a@b.c","name":"A"})"));
    first.shutdown();

    cloud.on("GET", "/auth/me", {.status = 500});
    App& unverified = startedApp();
    EXPECT_TRUE(eventually(
        [&] { return logs.contains("startup: could not reach API to validate token, keeping existing token"); }));
    EXPECT_EQ(setting(unverified, "auth_token"), "anon-TOKEN-1");
    EXPECT_EQ(unverified.core().cloudClient()->GetAuthToken(), "anon-TOKEN-1");
    unverified.shutdown();

    cloud.on("GET", "/auth/me", {.status = 401});
    // A different token from the first answer, since otherwise the stored value could not show
    // that a second sign-in took place.
    cloud.on("POST", "/auth/device", {.body = R"({"token":"anon-TOKEN-2","user_id":"d2","is_anonymous":true})"});
    App& rejected = startedApp();
    EXPECT_TRUE(eventually([&] { return setting(rejected, "auth_token") == "anon-TOKEN-2"; }));
    EXPECT_TRUE(logs.contains("startup: auth token is expired/invalid, falling back to device auth"));
    EXPECT_EQ(setting(rejected, "auth_user"), "");
    EXPECT_EQ(rejected.core().cloudClient()->GetAuthToken(), "anon-TOKEN-2");
}

TEST_F(AppCloudTest, SlowDeviceSignInDelaysStartUpFiveSecondsAndNotShutdown) {
    velmora::testing::LogCapture logs;
    // The cloud takes the request and never answers, so only the app's own time limit can end the
    // wait.
    cloud.on("POST", "/auth/device", {.hang = true});
    const auto started = std::chrono::steady_clock::now();
    App& app = startedApp();
    const auto startup = std::chrono::steady_clock::now() - started;
    // The lower bound shows that start-up did wait for the sign-in. The upper one is generous, to
    // leave room for a slow machine.
    EXPECT_GE(startup, 5s);
    EXPECT_LT(startup, 30s);
    EXPECT_TRUE(logs.contains("startup: device auth timed out, continuing without it"));
    EXPECT_TRUE(logs.contains("startup: complete"));

    // The device sign-in is still unanswered at this point, so the bound shows that shutdown does
    // not wait for it to finish.
    const auto stopping = std::chrono::steady_clock::now();
    app.shutdown();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 10s);
    EXPECT_EQ(setting(app, "auth_token"), "<error>");  // closed: nothing was stored
}

TEST_F(AppCloudTest, ATakenCallbackPortLeavesTheAppWithoutListener) {
    velmora::testing::LogCapture logs;
    // Keeps a port occupied for the whole test, so the app's attempt to listen on the same number
    // has to fail.
    velmora::testing::ListeningPort holder;
    App& app = newApp(holder.port());
    app.startup(false);
    EXPECT_TRUE(logs.contains("Warning: Failed to start auth callback server: listen tcp 127.0.0.1:" +
                              std::to_string(holder.port()) + ": bind: Address already in use"));
    EXPECT_FALSE(app.cloud().authServerServing());
    // A listener that cannot start is only a warning: start-up still runs to its end.
    EXPECT_TRUE(logs.contains("startup: complete"));
    // Whoever holds the port would receive the token: no sign-in is opened.
    auto refused = app.cloud().OpenAuthURL("https://x.example/auth/google?redirect=" +
                                           net::escapeQueryValue(app.cloud().authCallbackAddress()));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(),
              "cannot sign in: Velmora could not listen for the sign-in's answer on 127.0.0.1:" +
                  std::to_string(holder.port()) +
                  " (another program may be using that port); restart Velmora and try again");
    {
        std::lock_guard lock(mu);
        EXPECT_TRUE(opened.empty());
    }
    const auto stopping = std::chrono::steady_clock::now();
    app.shutdown();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 5s);
}

TEST_F(AppCloudTest, TheDeveloperModeOnItsDefaultAddressLeavesTheStoredSignInAlone) {
    App& first = startedApp();
    EXPECT_EQ(setting(first, "auth_token"), "anon-TOKEN-1");
    first.shutdown();
    // Leaves only the developer run's requests for the loop at the end.
    cloud.clearRequests();

    velmora::testing::LogCapture logs;
    App& dev = newApp(0, /*useStoredSignIn=*/false);
    dev.startup(true);
    EXPECT_TRUE(logs.contains("startup: no service address given, the stored sign-in stays unused in developer mode"));
    EXPECT_EQ(dev.core().cloudClient()->GetAuthToken(), "") << "the token must not go to the default address";
    EXPECT_EQ(setting(dev, "auth_token"), "anon-TOKEN-1") << "nor be replaced by one of that address";
    // Holds for each request of this run, whatever its path: none carries the stored token, and
    // none asks for a device sign-in, whose answer would overwrite that token.
    for (const auto& request : cloud.requests()) {
        EXPECT_EQ(request.header("authorization"), "") << request.path;
        EXPECT_NE(request.path, "/auth/device");
    }
}

// Follows the state value through a sign-in: OpenAuthURL adds it to the address, the browser
// brings it back with the token, and the callback accepts the token only if both match. Refused
// callbacks come before, during and after the accepted one.
TEST_F(AppCloudTest, BrowserSignInThroughTheCallback) {
    App& app = startedApp();
    // A plain page does not start a sign-in.
    EXPECT_EQ(call(app, "OpenAuthURL", {"https://www.wowhead.com/tbc/item=1"}), nullptr);
    auto refused = callback(app, "?token=early");
    EXPECT_NE(refused.body.find("Sign-in failed"), std::string::npos);
    EXPECT_EQ(setting(app, "auth_token"), "anon-TOKEN-1");

    // The callback address is itself a URL, so it is escaped to pass as one query value.
    const std::string signIn = call(app, "GetAPIURL").get<std::string>() + "/auth/google?redirect=" +
                               net::escapeQueryValue(app.cloud().authCallbackAddress()) +
                               "&device_id=" + net::escapeQueryValue(call(app, "GetDeviceID").get<std::string>());
    EXPECT_EQ(call(app, "OpenAuthURL", {signIn}), nullptr);
    std::string signInState;
    {
        // The opener writes this list under the same lock. Two entries are expected: the plain
        // page opened above and the sign-in.
        std::lock_guard lock(mu);
        ASSERT_EQ(opened.size(), 2u);
        EXPECT_EQ(opened[0], "https://www.wowhead.com/tbc/item=1");
        // The sign-in address carries a fresh random state for the callback to bring back.
        ASSERT_TRUE(opened[1].starts_with(signIn + "&state=")) << opened[1];
        // 7 is the length of "&state=", so what remains is the bare value.
        signInState = opened[1].substr(signIn.size() + 7);
        EXPECT_EQ(signInState.size(), 64u) << signInState;
    }
    // A token that does not bring it back (someone else's sign-in) changes nothing.
    auto forged = callback(app, "?token=attacker-TOKEN&state=" + std::string(64, '0'));
    EXPECT_NE(forged.body.find("Sign-in failed"), std::string::npos);
    EXPECT_EQ(setting(app, "auth_token"), "anon-TOKEN-1");
    // The wrong state just before had the same 64 characters in length and differed only in value.
    // It did not use up the pending sign-in, so the right state still works here.
    auto page = callback(app, "?token=user-TOKEN-9&state=" + signInState);
    EXPECT_NE(page.body.find("Authentication Successful"), std::string::npos);
    EXPECT_EQ(setting(app, "auth_token"), "user-TOKEN-9");
    EXPECT_EQ(app.core().cloudClient()->GetAuthToken(), "user-TOKEN-9");
    // Exactly one event: the refused callbacks sent none to the page.
    EXPECT_EQ(seenEvents(), std::vector<std::string>{R"(auth-callback["user-TOKEN-9"])"});
    const json state = call(app, "GetAuthState");
    EXPECT_EQ(state["isAuthenticated"], true);
    // The callback's query brought only a token; this user is the /auth/me answer from SetUp.
    EXPECT_EQ(state["user"], json::parse(R"({"id":"u1","email":"ann@example.com","name":"Ann"})"));

    // A state serves once. The same value that was accepted above is now refused, and the stored
    // token stays.
    auto again = callback(app, "?token=other&state=" + signInState);
    EXPECT_NE(again.body.find("Sign-in failed"), std::string::npos);
    EXPECT_EQ(setting(app, "auth_token"), "user-TOKEN-9");
}

TEST_F(AppCloudTest, ShutdownDoesNotWaitForACallbackStuckOnTheCloud) {
    App& app = startedApp();
    // Set after start-up and before the callback, whose handling asks this path for the user and
    // so gets stuck.
    cloud.on("GET", "/auth/me", {.hang = true});
    const std::string sign = app.cloud().authCallbackAddress();
    EXPECT_EQ(call(app, "OpenAuthURL", {"https://x.example/auth/google?redirect=" + net::escapeQueryValue(sign)}),
              nullptr);
    std::string state;
    {
        std::lock_guard lock(mu);
        ASSERT_FALSE(opened.empty());
        state = cloud::firstQueryValue(opened.back(), "state");
    }
    // Empties the list so that the wait below can only be met by the request the callback causes.
    cloud.clearRequests();
    // Needs its own thread because the request stays open until the app answers. The helper
    // expects a response, so shutdown must still let the browser get one.
    std::thread browser([&] { (void)callback(app, "?token=late&state=" + state); });
    // Shutdown may begin only once the callback is waiting on the cloud; begun earlier, it would
    // not meet the case under test.
    ASSERT_TRUE(cloud.waitForRequests(1));
    const auto stopping = std::chrono::steady_clock::now();
    app.shutdown();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 15s);
    browser.join();
    EXPECT_FALSE(app.cloud().authServerServing());
}

TEST_F(AppCloudTest, SignInStateOperations) {
    App& app = startedApp();
    // The outer braces become the argument array and the inner list of pairs becomes the user
    // object.
    EXPECT_EQ(call(app, "SetAuthState", {"tok-A", {{"id", "7"}, {"email", "e@x"}, {"name", "N"}}}), nullptr);
    EXPECT_EQ(app.core().cloudClient()->GetAuthToken(), "tok-A");
    EXPECT_EQ(call(app, "GetAuthToken"), "tok-A");
    EXPECT_EQ(call(app, "GetAuthState")["user"], json::parse(R"({"id":"7","email":"e@x","name":"N"})"));
    // A null user replaces the token only; the user stored with tok-A stays, as the id "7" below
    // shows.
    EXPECT_EQ(call(app, "SetAuthState", {"tok-B", nullptr}), nullptr);
    EXPECT_EQ(call(app, "GetAuthState")["token"], "tok-B");
    EXPECT_EQ(json::parse(setting(app, "auth_user"))["id"], "7");

    EXPECT_EQ(call(app, "ClearAuthToken"), nullptr);
    EXPECT_EQ(app.core().cloudClient()->GetAuthToken(), "");
    EXPECT_EQ(call(app, "SetAuthToken", {"tok-C"}), nullptr);
    EXPECT_EQ(setting(app, "auth_token"), "tok-C");

    // A new token, so that the sign-in which ClearAuthState sets off can be told from the one at
    // start-up.
    cloud.on("POST", "/auth/device", {.body = R"({"token":"anon-TOKEN-3","user_id":"d3","is_anonymous":true})"});
    EXPECT_EQ(call(app, "ClearAuthState"), nullptr);
    EXPECT_EQ(setting(app, "auth_user"), "");
    EXPECT_TRUE(eventually([&] { return setting(app, "auth_token") == "anon-TOKEN-3"; }));
    EXPECT_EQ(app.core().cloudClient()->GetAuthToken(), "anon-TOKEN-3");
    // A device token is present again, yet an anonymous sign-in does not count as authenticated.
    EXPECT_EQ(call(app, "GetAuthState")["isAuthenticated"], false);
}

// The app exists but startup was not called, so it has neither database nor cloud client.
// Operations that change the sign-in must report an error, while plain queries answer with empty
// values.
TEST_F(AppCloudTest, OperationsBeforeStartUp) {
    App& app = newApp();
    for (const char* name : {"SetAuthToken", "SetAuthState"}) {
        // SetAuthState takes the user as a second argument, so it gets an explicit null.
        json args = std::string(name) == "SetAuthToken" ? json{"t"} : json{"t", nullptr};
        EXPECT_EQ(call(app, name, args), json({{"error", "database not initialized"}})) << name;
    }
    for (const char* name : {"ClearAuthToken", "ClearAuthState"})
        EXPECT_EQ(call(app, name), json({{"error", "database not initialized"}})) << name;
    EXPECT_EQ(call(app, "GetAuthToken"), "");
    EXPECT_EQ(call(app, "GetDeviceID"), "");
    EXPECT_EQ(call(app, "GetAuthState"), json({{"isAuthenticated", false}}));
    EXPECT_EQ(call(app, "GetSyncStatus"), json({{"isAuthenticated", false}, {"lastSync", 0}}));
    EXPECT_EQ(call(app, "TriggerCloudSync"), json({{"error", "not connected - waiting for server authentication"}}));
    EXPECT_EQ(call(app, "WCLGetReport", {"abc"}), json({{"error", "API client not initialized"}}));
    EXPECT_EQ(call(app, "GetCrowdRealms"), json({{"error", "API client not initialized"}}));
    EXPECT_EQ(call(app, "GetCrowdPricesForRealm", {"R", "H"}), json({{"error", "API client not initialized"}}));
}

TEST_F(AppCloudTest, APIURLFromTheEnvironment) {
    App& app = newApp();
    EXPECT_EQ(call(app, "GetAPIURL"), std::string(build::cloudURL));
    // No new app is made: the variable is read on each call, not once when the app is built.
    setenv("API_URL", "http://127.0.0.1:9/x", 1);
    EXPECT_EQ(call(app, "GetAPIURL"), "http://127.0.0.1:9/x");
    // A variable that is set but empty counts as not set, so the built-in address returns.
    setenv("API_URL", "", 1);
    EXPECT_EQ(call(app, "GetAPIURL"), std::string(build::cloudURL));
}

TEST_F(AppCloudTest, RaidLogDefaults) {
    App& app = startedApp();
    struct Case {
        std::string name;
        json args;
        std::string target;
    };
    // Each case pairs arguments with the exact address they must produce. An empty metric becomes
    // dps and an empty data type DamageDone; zone 0 and source 0 are left out; pages 0 and -3 both
    // become 1; the space in "Mr Smith" becomes a plus sign.
    const std::vector<Case> cases = {
        {"WCLGetCharacterParses", {"us", "faerlina", "Bob", 0, ""}, "/api/wcl/character/us/faerlina/Bob/parses?metric=dps"},
        {"WCLGetCharacterParses", {"us", "faerlina", "Bob", 25, "hps"},
         "/api/wcl/character/us/faerlina/Bob/parses?metric=hps&zoneId=25"},
        {"WCLGetEncounterRankings", {"us", "faerlina", "Bob", 649, ""},
         "/api/wcl/character/us/faerlina/Bob/encounter/649?metric=dps"},
        {"WCLGetWorldRankings", {649, "", "", "", 0}, "/api/wcl/rankings/encounter/649?metric=dps&page=1"},
        {"WCLGetWorldRankings", {649, "Mage", "Fire", "hps", -3},
         "/api/wcl/rankings/encounter/649?metric=hps&page=1&className=Mage&specName=Fire"},
        {"WCLGetFightTable", {"abc", 3, "", 0}, "/api/wcl/report/abc/fight/3/table?dataType=DamageDone"},
        {"WCLGetFightGraph", {"abc", 3, "", 4}, "/api/wcl/report/abc/fight/3/graph?dataType=DamageDone&sourceId=4"},
        {"WCLGetFightSummary", {"abc", 3, "Mr Smith"}, "/api/wcl/report/abc/fight/3/summary?playerName=Mr+Smith"},
        {"WCLGetZones", {2}, "/api/wcl/zones?expansionId=2"},
        {"WCLCheckHealth", json::array(), "/api/wcl/health"},
    };
    for (const auto& c : cases) {
        // With the list emptied for each case, the last request is the one this case made. Only
        // the request matters, so the call's answer is dropped.
        cloud.clearRequests();
        (void)call(app, c.name, c.args);
        ASSERT_FALSE(cloud.requests().empty()) << c.name;
        EXPECT_EQ(cloud.requests().back().target, c.target) << c.name;
        // The health check is the one operation in the table that goes out without the token.
        EXPECT_EQ(cloud.requests().back().header("authorization"),
                  c.name == "WCLCheckHealth" ? "" : "Bearer anon-TOKEN-1");
    }
    cloud.on("GET", "/api/wcl/report/abc/fight/3/table", {.status = 502, .body = "Bad Gateway"});
    EXPECT_EQ(call(app, "WCLGetFightTable", {"abc", 3, "", 0}),
              json({{"error", "API returned status 502: Bad Gateway"}}));
    // Nested values must reach the page just as the cloud sent them.
    cloud.on("GET", "/api/wcl/report/abc", {.body = R"({"code":"abc","fights":[{"id":1,"x":{"y":[1,2]}}]})"});
    EXPECT_EQ(call(app, "WCLGetReport", {"abc"}), json::parse(R"({"code":"abc","fights":[{"id":1,"x":{"y":[1,2]}}]})"));
}

// Two characters and a scan of one item in one account's data file.
constexpr auto kDataFile = R"(VelmoraDB = {
  characters = {
    ["Ann-Realm"] = { name = "Ann", realm = "Realm", faction = "Horde", class = "Mage", race = "Troll",
      level = 70, money = 500, professions = { Tailoring = { skill = 375, maxSkill = 375 } },
      bags = { [0] = { size = 16, items = { [1] = { id = 2589, count = 1 } } } } },
    ["Bob-Realm"] = { name = "Bob", realm = "Realm", faction = "Horde", level = 10, money = 20 },
  },
  ahPrices = { scanTime = 1700000000, realm = "Realm", faction = "Horde",
    items = { [2589] = { name = "Linen Cloth", price = 100 } } },
}
)";

// Adds a game folder with one account's data file and the cloud's answers for syncing and crowd
// prices.
class AppCloudDataTest : public AppCloudTest {
protected:
    void SetUp() override {
        AppCloudTest::SetUp();
        // The file is written for every test here, but an app does not find it by itself: the
        // installation lies beside the searched home folder, not inside it.
        testing::writeDataFile(dir, installation, "ACCOUNT", kDataFile);
        cloud.on("POST", "/api/analytics/sync/characters", {.body = R"({"status":"ok","characters":2})"});
        cloud.on("POST", "/api/analytics/sync/prices", {.body = R"({"status":"ok","items_received":1})"});
        cloud.on("GET", "/api/analytics/crowd/prices/Realm/Horde",
                 {.body = R"({"realm":"Realm","faction":"Horde","item_count":2,"last_aggregation":"t",
                   "items":{"2589":{"item_id":2589,"item_name":"Linen Cloth","num_reports":4},
                            "2592":{"item_id":2592,"item_name":"Wool Cloth","num_reports":9}}})"});
    }
    // Names the installation explicitly, which is what makes the data file readable for the app.
    // NoGameFolder starts its app without this step.
    App& appWithData() {
        App& app = startedApp();
        EXPECT_EQ(call(app, "SetWoWPath", {installation.string()}), nullptr);
        return app;
    }
    fs::path installation = dir.path() / "World of Warcraft" / "_anniversary_";
};

TEST_F(AppCloudDataTest, EachLoadSyncsInTheBackgroundAtMostOnceAMinute) {
    velmora::testing::LogCapture logs;
    App& app = appWithData();
    EXPECT_EQ(call(app, "SetMainCharacter", {"Ann-Realm"}), nullptr);
    ASSERT_FALSE(call(app, "GetAccountData").contains("error"));
    // Loading returns before the sync is done; lastSync leaves 0 when it has finished, and only
    // then can the requests be counted.
    ASSERT_TRUE(eventually([&] { return call(app, "GetSyncStatus")["lastSync"] != 0; }));
    const auto characters = cloud.requestsTo("/api/analytics/sync/characters");
    ASSERT_EQ(characters.size(), 1u);
    const json sent = json::parse(characters[0].body);
    ASSERT_EQ(sent.size(), 2u);
    // One rule for both characters: true for Ann, who was chosen as main above, and false for Bob.
    for (const auto& character : sent) EXPECT_EQ(character["isMain"], character["name"] == "Ann");
    const auto prices = cloud.requestsTo("/api/analytics/sync/prices");
    ASSERT_EQ(prices.size(), 1u);
    // The scan's table is keyed by item number; the upload is a list in which the key 2589 becomes
    // itemId.
    EXPECT_EQ(json::parse(prices[0].body),
              json::parse(R"({"realm":"Realm","faction":"Horde","scanTime":1700000000,
                              "items":[{"itemId":2589,"name":"Linen Cloth","price":100}]})"));
    EXPECT_EQ(call(app, "GetSyncStatus")["isAuthenticated"], true);

    ASSERT_FALSE(call(app, "GetAccountData").contains("error"));
    // Waiting for the log line shows that the second load reached its decision. Counting at once
    // could pass merely because the sync had not begun.
    EXPECT_TRUE(eventually([&] { return logs.contains("[Sync] Throttled - last attempt was"); }));
    EXPECT_EQ(cloud.requestsTo("/api/analytics/sync/characters").size(), 1u);

    cloud.on("POST", "/api/analytics/sync/characters", {.status = 500});
    cloud.on("POST", "/api/analytics/sync/prices", {.status = 500});
    // Asked for by hand, the sync runs despite the one-minute limit: the count below goes from 1
    // to 2. A failed character upload does not stop the price upload, and both messages end up in
    // lastError.
    const json status = call(app, "TriggerCloudSync");
    EXPECT_EQ(status["lastError"], "character sync: API returned status 500; price sync: API returned status 500");
    EXPECT_EQ(cloud.requestsTo("/api/analytics/sync/characters").size(), 2u);
}

TEST_F(AppCloudDataTest, CrowdPricesForTheAccountsRealmAndFaction) {
    App& app = appWithData();
    const json first = call(app, "GetCrowdPrices");
    ASSERT_FALSE(first.contains("error")) << first.dump();
    EXPECT_EQ(first["realm"], "Realm");
    EXPECT_EQ(first["itemCount"], 2);
    // The cloud sends the items as an object with linen first; the app returns a list in which
    // wool, with 9 reports, stands before linen, with 4.
    EXPECT_EQ(first["items"][0]["itemName"], "Wool Cloth");
    EXPECT_EQ(first["cacheAge"], 0);
    EXPECT_EQ(call(app, "GetCrowdPricesForRealm", {"Realm", "Horde"})["itemCount"], 2);
    // Still one request after two operations: the second, for the same realm and faction, was
    // served from the cache.
    EXPECT_EQ(cloud.requestsTo("/api/analytics/crowd/prices/Realm/Horde").size(), 1u);

    // The advisor's look-up fills the cache in the background for another pair.
    cloud.on("GET", "/api/analytics/crowd/prices/Realm/Alliance", {.body = R"({"realm":"Realm","faction":"Alliance"})"});
    // The first look-up returns null at once instead of waiting for the cloud; a later one finds
    // the fetched prices.
    EXPECT_EQ(app.market().crowdPricesForAdvisor("Realm", "Alliance"), nullptr);
    EXPECT_TRUE(
        eventually([&] { return app.market().crowdPricesForAdvisor("Realm", "Alliance") != nullptr; }));

    cloud.on("GET", "/api/analytics/crowd/realms", {.body = R"({"realms":[{"realm":"Realm","faction":"Horde"}]})"});
    // The cloud's entry has no count and no time, and the app fills them in as 0 and an empty
    // text.
    EXPECT_EQ(call(app, "GetCrowdRealms"),
              json::parse(R"([{"realm":"Realm","faction":"Horde","item_count":0,"last_updated":""}])"));
}

TEST_F(AppCloudDataTest, NoGameFolder) {
    App& app = startedApp();
    const json crowd = call(app, "GetCrowdPrices");
    ASSERT_TRUE(crowd.contains("error"));
    // Only the start is compared, because the rest of the message depends on why loading failed.
    EXPECT_TRUE(crowd["error"].get<std::string>().starts_with("failed to load account data: ")) << crowd;
    const json sync = call(app, "TriggerCloudSync");
    ASSERT_TRUE(sync.contains("error"));
    EXPECT_TRUE(sync["error"].get<std::string>().starts_with("failed to load account data: ")) << sync;
    // The failed attempt is remembered, so the status still shows its error afterwards.
    EXPECT_FALSE(call(app, "GetSyncStatus")["lastError"].get<std::string>().empty());
}

}  // namespace
}  // namespace velmora
