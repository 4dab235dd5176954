/*
 * Tests signing in from two sides: the anonymous device sign-in at start-up, and the browser
 * callback that delivers a user's token. Both run against a temporary database and the fake cloud,
 * and the tests compare the stored settings, the client's token, the requests sent and the log.
 * The callback tests add a real callback server on a free port and a clock they move by hand, so a
 * sign-in's expiry needs no waiting. A callback must carry the state of a sign-in begun earlier,
 * which is why those tests call begin() first.
 */
#include "cloud/sign_in.hpp"

#include <unistd.h>

#include <atomic>
#include <regex>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cloud/callback_server.hpp"
#include "cloud/client.hpp"
#include "cloud/device_id.hpp"
#include "cloud/fake_cloud.hpp"
#include "net/http_client.hpp"
#include "platform/secret_store.hpp"
#include "store/database.hpp"
#include "support/listening_port.hpp"
#include "support/temp_dir.hpp"

namespace velmora::cloud {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::FakeCloud;

// Accepts lower-case hex only, with 4 as the version digit and 8, 9, a or b as the variant digit.
// The 32 digits and 4 hyphens make the 36 characters that other tests check by size alone.
const std::regex kUUIDv4("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");

// Member order matters here. `dir` comes first and so outlives the database whose files it holds,
// and `cloud` must exist before `client` is built from its URL.
class SignInTest : public ::testing::Test {
protected:
    void SetUp() override { db = open(); }

    // Each call uses the same folder and key file, so opening again after a close finds the
    // settings of the earlier run. A failed open is reported with EXPECT, since ASSERT cannot be
    // used in a function that returns a value, and the caller then gets null.
    std::shared_ptr<store::Database> open() {
        store::Options options;
        options.configHome = dir.path() / "config";
        options.protector = platform::keyFileProtector(dir.path() / "secret.key");
        auto opened = store::Database::New(options);
        EXPECT_TRUE(opened) << opened.error().message();
        return opened ? std::shared_ptr<store::Database>(std::move(*opened)) : nullptr;
    }
    // The marker keeps a failed read apart from a setting that is stored as empty text.
    std::string setting(const char* key) { return db->GetSetting(key).value_or("<error>"); }

    // What setAuthTokenAll does: the cloud client and the knowledge client.
    TokenSink sink() {
        // The lock is needed because the callback server may run this on a thread of its own. The
        // lambda holds `this`, so it must not outlive the fixture.
        return [this](const std::string& token) {
            client->SetAuthToken(token);
            std::lock_guard lock(mu);
            knowledgeToken = token;
            ++tokenChanges;
        };
    }

    velmora::testing::TempDir dir;
    std::shared_ptr<store::Database> db;
    FakeCloud cloud;
    std::shared_ptr<Client> client = std::make_shared<Client>(cloud.url(), 10s);
    // Guards the two fields below and, in CallbackTest, the list of notified tokens.
    std::mutex mu;
    std::string knowledgeToken;
    int tokenChanges = 0;
};

TEST_F(SignInTest, DeviceIdentifiersAreRandomVersion4) {
    const std::string a = newDeviceID(), b = newDeviceID();
    EXPECT_TRUE(std::regex_match(a, kUUIDv4)) << a;
    EXPECT_TRUE(std::regex_match(b, kUUIDv4)) << b;
    EXPECT_NE(a, b);
}

TEST_F(SignInTest, FirstRunStoresAnIdentifierAndAnAnonymousTokenAndTheSecondKeepsTheIdentifier) {
    velmora::testing::LogCapture logs;
    // The user id has twelve characters so that the log check below can show the cut to eight:
    // "abcdefghijkl" is logged as "abcdefgh".
    cloud.on("POST", "/auth/device",
             {.body = R"({"token":"anon-SECRET-1","user_id":"abcdefghijkl","is_anonymous":true})"});
    ensureDeviceAuth(db.get(), client.get(), sink());

    const std::string id = setting("device_id");
    EXPECT_EQ(id.size(), 36u);
    EXPECT_TRUE(std::regex_match(id, kUUIDv4)) << id;
    EXPECT_EQ(setting("auth_token"), "anon-SECRET-1");
    EXPECT_EQ(client->GetAuthToken(), "anon-SECRET-1");
    EXPECT_EQ(knowledgeToken, "anon-SECRET-1");
    // Comparing the whole body also proves that nothing but the identifier is sent.
    EXPECT_EQ(json::parse(cloud.requests().back().body), json({{"device_id", id}}));
    EXPECT_TRUE(logs.contains("ensureDeviceAuth: generated new device_id: " + id.substr(0, 8) + "\n"));
    EXPECT_TRUE(logs.contains("ensureDeviceAuth: anonymous auth established (user=abcdefgh, anonymous=true)"));

    const AuthState state = readAuthState(db.get());
    EXPECT_EQ(state, (AuthState{false, std::nullopt, "anon-SECRET-1", id}));
    EXPECT_EQ(json(state), json({{"isAuthenticated", false}, {"token", "anon-SECRET-1"}, {"deviceId", id}}));

    // Another run on the same database file.
    db->Close();
    db = open();
    // A different token shows that the second run signs in again and replaces the stored token,
    // although it keeps the identifier.
    cloud.on("POST", "/auth/device", {.body = R"({"token":"anon-SECRET-2","user_id":"u2","is_anonymous":true})"});
    ensureDeviceAuth(db.get(), client.get(), sink());
    EXPECT_EQ(setting("device_id"), id);
    EXPECT_EQ(json::parse(cloud.requests().back().body), json({{"device_id", id}}));
    EXPECT_EQ(setting("auth_token"), "anon-SECRET-2");
    // An id shorter than eight characters is logged whole.
    EXPECT_TRUE(logs.contains("(user=u2, anonymous=true)"));
    // Both tokens contain this word and the capture spans both runs, so one check covers them.
    EXPECT_FALSE(logs.contains("SECRET"));
}

TEST_F(SignInTest, FailedDeviceSignInChangesNothing) {
    velmora::testing::LogCapture logs;
    // A known starting value, so that the check after the failure can tell that nothing was
    // written over it.
    ASSERT_TRUE(db->SetSetting("auth_token", ""));
    cloud.on("POST", "/auth/device", {.status = 500});
    ensureDeviceAuth(db.get(), client.get(), sink());
    EXPECT_EQ(setting("auth_token"), "");
    EXPECT_EQ(client->GetAuthToken(), "");
    EXPECT_EQ(tokenChanges, 0);
    // The identifier is kept even though the sign-in failed; just the token stays untouched.
    EXPECT_EQ(setting("device_id").size(), 36u);
    EXPECT_TRUE(logs.contains("ensureDeviceAuth: device auth failed: device auth failed: status 500"));

    // Forgets the failed attempt above, so the final check sees only what the two calls with a
    // null argument send.
    cloud.clearRequests();
    ensureDeviceAuth(nullptr, client.get(), sink());
    ensureDeviceAuth(db.get(), nullptr, sink());
    EXPECT_TRUE(cloud.requests().empty());
}

TEST_F(SignInTest, AuthStateFromTheStoredSettings) {
    struct Case {
        std::string name, token, user, device;
        AuthState expected;
    };
    const AuthUser ann{"u1", "ann@example.com", "Ann", ""};
    // Being signed in takes both a token and a readable user. A user without a token does not
    // count, nor does a token without a user. A user that is not valid JSON also blanks the token
    // in the result, although "tok" is still stored.
    const std::vector<Case> cases = {
        {"nothing", "", "", "", {}},
        {"device only", "", R"({"id":"u1"})", "dev", {false, std::nullopt, "", "dev"}},
        {"anonymous", "tok", "", "dev", {false, std::nullopt, "tok", "dev"}},
        {"signed in", "tok", R"({"id":"u1","email":"ann@example.com","name":"Ann"})", "dev", {true, ann, "tok", "dev"}},
        {"broken user", "tok", "{not json", "dev", {false, std::nullopt, "", "dev"}},
    };
    // All three settings are written for each case, so nothing is left over from the case before.
    for (const auto& c : cases) {
        ASSERT_TRUE(db->SetSetting("auth_token", c.token));
        ASSERT_TRUE(db->SetSetting("auth_user", c.user));
        ASSERT_TRUE(db->SetSetting("device_id", c.device));
        EXPECT_EQ(readAuthState(db.get()), c.expected) << c.name;
    }
    EXPECT_EQ(readAuthState(nullptr), AuthState{});
    EXPECT_EQ(json(AuthState{true, AuthUser{"i", "e", "n", "p"}, "t", "d"}),
              json::parse(R"({"isAuthenticated":true,"user":{"id":"i","email":"e","name":"n","picture":"p"},
                              "token":"t","deviceId":"d"})"));
    // Empty fields and a missing user are left out of the JSON; the flag is written even when
    // false.
    EXPECT_EQ(json(AuthState{}), json::parse(R"({"isAuthenticated":false})"));
}

TEST(SignInURL, RecognisedByTheRedirectKey) {
    const std::string callback = authCallbackAddress();
    EXPECT_EQ(callback, "http://127.0.0.1:9274/auth/callback");
    struct Case {
        std::string url;
        bool signIn;
    };
    // The redirect matches percent-encoded or plain, and in any position among the parameters
    // shown. The refused ones differ in a single point where it matters: port 9999 instead of
    // 9274, no redirect at all, or the key "redirects", which a plain text search for "redirect"
    // would let through.
    const std::vector<Case> cases = {
        {"https://velmora.app/auth/google?redirect=http%3A%2F%2F127.0.0.1%3A9274%2Fauth%2Fcallback&device_id=abc",
         true},
        {"https://velmora.app/auth/google?device_id=a&redirect=http://127.0.0.1:9274/auth/callback", true},
        {"https://velmora.app/auth/google?redirect=http%3A%2F%2F127.0.0.1%3A9999%2Fauth%2Fcallback", false},
        {"https://velmora.app/auth/google", false},
        {"https://wowhead.com/item=1234", false},
        {"https://velmora.app/?redirects=http%3A%2F%2F127.0.0.1%3A9274%2Fauth%2Fcallback", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isSignInURL(c.url, callback), c.signIn) << c.url;
}

TEST(SignInPages, ErrorTextIsEscaped) {
    // The ampersand has to be replaced before, or together with, the others. Done last, it would
    // turn "&lt;" into "&amp;lt;".
    EXPECT_EQ(htmlEscape(R"(<b>"Tom" & 'Jerry'</b>)"), "&lt;b&gt;&#34;Tom&#34; &amp; &#39;Jerry&#39;&lt;/b&gt;");
    const std::string failed = failurePage("<script>alert(1)</script>");
    EXPECT_NE(failed.find("<title>Authentication Failed</title>"), std::string::npos);
    EXPECT_NE(failed.find("<p>&lt;script&gt;alert(1)&lt;/script&gt;</p>"), std::string::npos);
    // The escaped text being present does not rule out a raw copy elsewhere in the page, so that
    // is checked as well.
    EXPECT_EQ(failed.find("<script>alert"), std::string::npos);
    EXPECT_NE(failed.find("You can close this window and try again."), std::string::npos);
    const std::string ok = successPage();
    EXPECT_NE(ok.find("\u2713 Authentication Successful"), std::string::npos);
    EXPECT_NE(ok.find("#22c55e"), std::string::npos);
    EXPECT_NE(ok.find("2000"), std::string::npos);
}

// The callback server in front of the real handling, on a free port.
class CallbackTest : public SignInTest {
protected:
    // The base set-up opens the database and must run first. The services return the members when
    // they are called, not copies taken here.
    void SetUp() override {
        SignInTest::SetUp();
        services.db = [this] { return db; };
        services.client = [this] { return client; };
        services.setAuthTokenAll = sink();
        services.notifyPage = [this](const std::string& token) {
            std::lock_guard lock(mu);
            notified.push_back(token);
        };
        // Port 0 lets the system choose a free port, which server.port() then reports.
        ASSERT_TRUE(server.start("127.0.0.1", 0));
    }
    // Stops the server while all that its handler uses still exists. `notified` is declared after
    // `server`, so it would be destroyed before it.
    void TearDown() override { server.shutdown(); }

    // `query` includes its own '?', or is empty for a callback without parameters. If the request
    // itself fails, the test is marked failed and the default response is returned, so callers can
    // go on reading it.
    net::Response callback(const std::string& query) {
        auto response = net::perform(
            {.url = "http://127.0.0.1:" + std::to_string(server.port()) + "/auth/callback" + query, .timeout = 10s});
        EXPECT_TRUE(response) << response.error().message();
        return response ? *response : net::Response{};
    }
    // Failure pages are sent with status 200 too, so only the text tells them from success. `text`
    // is compared with the raw page and must already be escaped.
    static bool failedWith(const net::Response& page, const std::string& text) {
        return page.status == 200 && page.body.find("Authentication Failed") != std::string::npos &&
               page.body.find("<p>" + text + "</p>") != std::string::npos;
    }
    static bool succeeded(const net::Response& page) {
        return page.status == 200 && page.body.find("<title>Authentication Successful</title>") != std::string::npos;
    }

    // Starts a sign-in at `now`: the state its callback must carry, as a query part.
    std::string begin() { return "&state=" + pending.begin(now); }

    PendingSignIn pending;
    CallbackServices services;
    // Atomic because the test moves the time while server threads read it.
    std::atomic<int64_t> now{1'700'000'000};
    CallbackServer server{[this](const CallbackQuery& query) {
        return handleAuthCallback(pending, services, query, now.load());
    }};
    std::vector<std::string> notified;
};

// Holds none of the characters that escaping changes, so it appears in the page exactly as written
// here.
const std::string kRefused =
    "Sign-in failed: this sign-in was not started in Velmora, or it has expired. Start it again from Velmora.";

TEST_F(CallbackTest, ACallbackThatDoesNotAnswerOurSignInChangesNothing) {
    // Another page or program hands the listener a token of its own account.
    auto expectRefused = [&](const std::string& query) {
        auto page = callback(query);
        EXPECT_TRUE(failedWith(page, kRefused)) << query << "\n" << page.body;
        EXPECT_EQ(page.header("Content-Type"), "text/html");
        EXPECT_EQ(setting("auth_token"), "") << query;
        EXPECT_EQ(client->GetAuthToken(), "") << query;
        EXPECT_TRUE(notified.empty()) << query;
    };
    // No sign-in has been started yet, so there is no state that could match.
    expectRefused("?token=abc");
    expectRefused("");
    const std::string state = begin();
    // A sign-in is pending from here on. The state is in turn missing, empty and simply wrong, and
    // the pending sign-in must not make up for any of these.
    expectRefused("?token=attacker");
    expectRefused("?token=attacker&state=");
    expectRefused("?token=attacker&state=0123456789abcdef");
    // The right state but for its last character (whatever that is).
    std::string nearly = state;
    // A fixed replacement could equal the real character and send the right state by chance. Here
    // '0' becomes '1' and anything else becomes '0', so it always differs.
    nearly.back() = nearly.back() == '0' ? '1' : '0';
    expectRefused("?token=attacker" + nearly);
    // The refusal is shown instead of "forged", so the state is checked before the error text is
    // used.
    expectRefused("?error=forged&state=nope");
    EXPECT_TRUE(pending.pending()) << "a forged callback does not end the player's own sign-in";

    // Ten minutes after it started, the sign-in's own state is refused too.
    now += PendingSignIn::kLifetimeSeconds + 1;
    // The extra second matters: a callback at exactly the lifetime is still accepted, as the next
    // test shows.
    expectRefused("?token=late" + state);
}

TEST_F(CallbackTest, PendingSignInTakesOneTokenAndStoresTheProfile) {
    velmora::testing::LogCapture logs;
    cloud.on("GET", "/auth/me", {.body = R"({"id":"u7","email":"ann@example.com","name":"Ann","picture":"p.png"})"});
    const std::string state = begin();
    now += PendingSignIn::kLifetimeSeconds;  // the last second it is good for
    auto page = callback("?token=user-SECRET-token" + state);
    EXPECT_TRUE(succeeded(page)) << page.body;
    EXPECT_EQ(setting("auth_token"), "user-SECRET-token");
    EXPECT_EQ(client->GetAuthToken(), "user-SECRET-token");
    EXPECT_EQ(knowledgeToken, "user-SECRET-token");
    // The profile request already carries the new token, so the client must be given it before the
    // profile is fetched.
    EXPECT_EQ(cloud.requests().back().header("authorization"), "Bearer user-SECRET-token");
    // Compared as parsed JSON, so key order and spacing in the stored text do not matter.
    EXPECT_EQ(json::parse(setting("auth_user")),
              json::parse(R"({"id":"u7","email":"ann@example.com","name":"Ann","picture":"p.png"})"));
    EXPECT_EQ(notified, std::vector<std::string>{"user-SECRET-token"});
    EXPECT_TRUE(readAuthState(db.get()).IsAuthenticated);
    EXPECT_TRUE(logs.contains("Auth callback received token successfully"));
    EXPECT_TRUE(logs.contains("Auth callback: user info stored for ann@example.com"));

    // The sign-in has been used up.
    EXPECT_TRUE(failedWith(callback("?token=other" + state), kRefused));
    // The state was right and the lifetime had not passed, so being used once is the sole reason
    // for the refusal. The first token stays, and the page is not notified again.
    EXPECT_EQ(setting("auth_token"), "user-SECRET-token");
    EXPECT_EQ(notified.size(), 1u);
    EXPECT_FALSE(logs.contains("SECRET"));
}

TEST_F(CallbackTest, AnErrorIsShownEscapedAndKeepsTheSignInPending) {
    const std::string state = begin();
    // Decoding comes before escaping: "%3Cb%3Eaccess+denied" becomes "<b>access denied", then
    // "&lt;b&gt;access denied". The query carries a token as well, to show that the error wins and
    // the token is not stored.
    auto page = callback("?error=%3Cb%3Eaccess+denied%3C%2Fb%3E&token=t" + state);
    EXPECT_TRUE(failedWith(page, "&lt;b&gt;access denied&lt;/b&gt;")) << page.body;
    EXPECT_EQ(page.body.find("<b>access"), std::string::npos);
    EXPECT_EQ(setting("auth_token"), "");
    EXPECT_TRUE(pending.pending());

    cloud.on("GET", "/auth/me", {.body = R"({"id":"u1","email":""})"});
    // The same state works now, because the callback with the error did not use it up.
    EXPECT_TRUE(succeeded(callback("?token=t2" + state)));
    EXPECT_EQ(setting("auth_token"), "t2");
    EXPECT_EQ(setting("auth_user"), "");  // a profile without e-mail is not stored
}

TEST_F(CallbackTest, AProfileThatCannotBeFetchedLeavesTheToken) {
    velmora::testing::LogCapture logs;
    cloud.on("GET", "/auth/me", {.status = 401});
    // The sign-in counts as successful once the token is stored; a failed profile request is only
    // logged.
    EXPECT_TRUE(succeeded(callback("?token=t3" + begin())));
    EXPECT_EQ(setting("auth_token"), "t3");
    EXPECT_EQ(setting("auth_user"), "");
    EXPECT_TRUE(logs.contains("Auth callback: failed to fetch user info: token invalid or expired"));
    const AuthState state = readAuthState(db.get());
    // With a token but no stored user the state is not authenticated, yet it still reports the
    // token.
    EXPECT_FALSE(state.IsAuthenticated);
    EXPECT_EQ(state.Token, "t3");
}

TEST_F(CallbackTest, SimultaneousCallbacksAcceptOnlyOne) {
    cloud.on("GET", "/auth/me", {.body = R"({"email":""})"});
    const std::string state = begin();
    std::atomic<int> accepted{0};
    std::vector<std::thread> threads;
    // All six callbacks carry the same valid state and differ only in their token, t0 to t5.
    for (int i = 0; i < 6; ++i) {
        threads.emplace_back([&, i] {
            if (succeeded(callback("?token=t" + std::to_string(i) + state))) ++accepted;
        });
    }
    for (auto& thread : threads) thread.join();
    // Checking the state and using it up must be one step. With a gap between them, two threads
    // could both pass the check.
    EXPECT_EQ(accepted.load(), 1);
    EXPECT_EQ(notified.size(), 1u);
}

TEST(CallbackServerPort, ATakenPortFailsAndNeedsNoShutdown) {
    // Keeps its port occupied for the whole test, so the start below must fail.
    velmora::testing::ListeningPort holder;
    CallbackServer server([](const CallbackQuery&) { return std::string("x"); });
    auto started = server.start("127.0.0.1", holder.port());
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error().message(),
              "listen tcp 127.0.0.1:" + std::to_string(holder.port()) + ": bind: Address already in use");
    EXPECT_FALSE(server.serving());
    // Shutting down a server that never started must return at once. The limit of one second
    // catches a wait for a loop that never ran.
    const auto before = std::chrono::steady_clock::now();
    server.shutdown();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
}

TEST(CallbackServerPort, ASecondServerCannotShareThePort) {
    auto page = [](const CallbackQuery&) { return std::string("first"); };
    CallbackServer first(page);
    ASSERT_TRUE(first.start("127.0.0.1", 0));
    CallbackServer second([](const CallbackQuery&) { return std::string("second"); });
    // The second bind has to fail outright. With a socket option such as SO_REUSEPORT both could
    // listen, and callbacks might reach the wrong server.
    EXPECT_FALSE(second.start("127.0.0.1", first.port()));
    // Only the loopback address it was given answers.
    auto elsewhere = net::perform({.url = "http://127.0.0.2:" + std::to_string(first.port()) + "/auth/callback",
                                   .timeout = 5s});
    EXPECT_FALSE(elsewhere);
    auto here = net::perform({.url = "http://127.0.0.1:" + std::to_string(first.port()) + "/auth/callback",
                              .timeout = 5s});
    ASSERT_TRUE(here);
    EXPECT_EQ(here->body, "first");
    auto other = net::perform({.url = "http://127.0.0.1:" + std::to_string(first.port()) + "/other", .timeout = 5s});
    ASSERT_TRUE(other);
    // The callback path is answered by the handler; a different path gets 404 and not the
    // handler's page.
    EXPECT_EQ(other->status, 404);
    first.shutdown();
    EXPECT_FALSE(first.serving());
}

}  // namespace
}  // namespace velmora::cloud
