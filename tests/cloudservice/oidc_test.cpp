// Browser sign-in through an OpenID Connect provider, against a small
// stand-in provider on a loopback port that checks PKCE and client secret.

#include <httplib.h>

#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "cloud/device_id.hpp"
#include "cloudservice/crypto.hpp"
#include "cloudservice/http/web.hpp"
#include "service_fixture.hpp"

namespace velmora::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

constexpr const char* kClientID = "velmora-test";
// The colon and the ampersand both change under percent-encoding, so a client that joins the raw
// secret into its Basic header does not match what the token endpoint expects and gets a 400.
constexpr const char* kSecret = "s3cret:with&signs";

// Plays the provider's side of the authorization code flow. What /authorize receives is kept in a
// map, and /token later checks the code exchange against it, so the two requests of one sign-in
// must arrive in that order. The handlers run on the server's threads and hold the mutex while
// they use the shared map.
class StandInProvider {
public:
    // All handlers are registered before the server listens. They call url() when a request
    // arrives, not here, so they see the real port although it is bound further down.
    explicit StandInProvider(const Clock& clock) : clock_(clock) {
        http_.Get("/.well-known/openid-configuration",
                  [this](const httplib::Request&, httplib::Response& res) {
                      res.set_content(json{{"issuer", url()},
                                           {"authorization_endpoint", url() + "/authorize"},
                                           {"token_endpoint", url() + "/token"},
                                           {"userinfo_endpoint", url() + "/userinfo"},
                                           {"token_endpoint_auth_methods_supported", {"client_secret_basic"}}}
                                          .dump(),
                                      "application/json");
                  });
        http_.Get("/authorize", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            // Takes the query part of the raw target and replaces the whole map, so nothing from
            // an earlier sign-in survives into the next one.
            authorize = cloudservice::formFields(req.target.substr(req.target.find('?') + 1));
            // A refusal still carries the state back, because the service needs it to tell which
            // sign-in was refused.
            if (refuse) {
                res.set_redirect(authorize["redirect_uri"] + "?error=access_denied&state=" +
                                     cloudservice::percentEncode(authorize["state"]),
                                 302);
                return;
            }
            res.set_redirect(authorize["redirect_uri"] +
                                 "?code=the-code&state=" + cloudservice::percentEncode(authorize["state"]),
                             302);
        });
        http_.Post("/token", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            auto form = cloudservice::formFields(req.body);
            // The ID and the secret are encoded separately and then joined, so the one bare colon
            // left is the separator. The header uses standard base64, not the URL variant.
            const std::string expectedAuth = "Basic " + base64(cloudservice::percentEncode(kClientID) + ":" +
                                                               cloudservice::percentEncode(kSecret));
            // A field missing from the form reads as an empty string and fails its comparison
            // instead of throwing. The PKCE check hashes the verifier sent now and compares it
            // with the challenge sent to /authorize, which ties the exchange to whoever began the
            // sign-in.
            const bool ok =
                form["grant_type"] == "authorization_code" && form["code"] == "the-code" &&
                form["redirect_uri"] == authorize["redirect_uri"] &&
                cloudservice::crypto::pkceChallenge(form["code_verifier"]) == authorize["code_challenge"] &&
                authorize["code_challenge_method"] == "S256" &&
                req.get_header_value("Authorization") == expectedAuth;
            if (!ok) {
                res.status = 400;
                res.set_content(R"({"error":"invalid_grant"})", "application/json");
                return;
            }
            // The nonce comes back exactly as /authorize received it. Both times use the test's
            // clock: at 1000 the token is issued at 1000 and expires at 1600, whatever the
            // machine's own time is.
            const json claims{{"iss", url()},          {"aud", audience},
                              {"sub", "subject-1"},    {"email", "oidc@example.org"},
                              {"name", "Oidc Person"}, {"nonce", authorize["nonce"]},
                              {"iat", clock_.now()},   {"exp", clock_.now() + 600}};
            // Three parts joined by dots, as in a JWT: header and claims are base64url text, while
            // the third is a fixed word and not computed from them.
            const std::string idToken = cloudservice::crypto::base64url(R"({"alg":"RS256"})") + "." +
                                        cloudservice::crypto::base64url(claims.dump()) + ".signature";
            res.set_content(
                json{{"access_token", "at"}, {"token_type", "Bearer"}, {"id_token", idToken}}.dump(),
                "application/json");
        });
        // Binding happens before the thread starts, so the port is known to url() as soon as the
        // constructor returns. The wait below holds the constructor until the server is running,
        // so neither a request nor stop() can come too early.
        port_ = http_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { http_.listen_after_bind(); });
        while (!http_.is_running()) std::this_thread::sleep_for(1ms);
    }
    // stop() makes the listening call return, which lets join() finish. Destroying the thread
    // object while still joinable would end the whole test program.
    ~StandInProvider() {
        http_.stop();
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

    static std::string base64(const std::string& text) {
        std::string out = cloudservice::crypto::base64url(text);
        // Turns the URL alphabet into the standard one; the loop below then pads to a multiple of
        // four. An unpadded "YQ" becomes "YQ==".
        for (char& c : out) c = c == '-' ? '+' : c == '_' ? '/' : c;
        while (out.size() % 4) out.push_back('=');
        return out;
    }

    std::mutex mutex_;
    // Holds the latest authorization request only, so sign-ins must run one after another. Tests
    // read it under the mutex.
    std::map<std::string, std::string> authorize;
    // Goes into the "aud" claim. A value other than the client ID makes the provider issue a token
    // meant for someone else.
    std::string audience = kClientID;
    bool refuse = false;

private:
    // Only a reference is kept, so the clock must outlive the provider.
    const Clock& clock_;
    httplib::Server http_;
    std::thread thread_;
    int port_ = 0;
};

class OidcTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be checked again
        // here before the service is started.
        if (IsSkipped()) return;
        // The provider settings must be in place before start(), which brings up the service with
        // this config.
        config.oidc = {provider.url(), kClientID, kSecret};
        start();
    }

    // The browser: start page, provider, back to the service. Answers the
    // service's last answer and the cookie it set.
    net::Response signIn(bool withCookie = true, const std::string& deviceID = {}) {
        std::string path = "/auth/google?redirect=" + cloudservice::percentEncode(config.redirects.front());
        if (!deviceID.empty()) path += "&device_id=" + deviceID;
        auto start = http("GET", path);
        EXPECT_EQ(start.status, 302) << start.body;
        // Keeps what a browser would send back: "name=value; Path=/" is cut to "name=value".
        const std::string cookie = start.header("Set-Cookie").substr(0, start.header("Set-Cookie").find(';'));
        const std::string toProvider = start.header("Location");
        EXPECT_TRUE(toProvider.starts_with(provider.url() + "/authorize?")) << toProvider;
        // The provider's redirect is taken as an answer and not followed, so the test can look at
        // the return address and decide itself whether the cookie goes along.
        net::Request authorize;
        authorize.url = toProvider;
        auto back = net::perform(authorize);
        EXPECT_TRUE(back && back->status == 302);
        const std::string returnAddress = back ? back->header("Location") : std::string();
        EXPECT_TRUE(returnAddress.starts_with(url() + "/auth/google/callback?")) << returnAddress;
        std::vector<net::Header> headers;
        if (withCookie) headers.push_back({"Cookie", cookie});
        // http() takes a path on the service, so the service's own address is cut from the front
        // of the return address.
        return http("GET", returnAddress.substr(url().size()), {}, headers);
    }

    // Built with the fixture, before SetUp runs, so its address is already known when the config
    // is filled in.
    StandInProvider provider{clock};
};

// Characters are first stored by an anonymous device, and the sign-in then names that device.
// Finding one character under the signed-in account shows that the device's data came along.
TEST_F(OidcTest, AuthorizationCodeWithPkceGivesATokenForTheSubject) {
    const std::string device = cloud::newDeviceID();
    auto anonymous = deviceClient(device);
    ASSERT_TRUE(anonymous->SyncCharacters({{.Name = "Aeryn", .Realm = "R", .Faction = "Horde"}}));

    auto done = signIn(true, device);
    ASSERT_EQ(done.status, 303) << done.body;
    const std::string location = done.header("Location");
    ASSERT_TRUE(location.starts_with(config.redirects.front() + "?token=")) << location;
    {
        // The lock must be released before the second signIn() below: the /authorize handler takes
        // the same mutex and would otherwise wait forever.
        std::lock_guard lock(provider.mutex_);
        EXPECT_EQ(provider.authorize["client_id"], kClientID);
        EXPECT_EQ(provider.authorize["scope"], "openid email profile");
        EXPECT_EQ(provider.authorize["response_type"], "code");
        EXPECT_FALSE(provider.authorize["nonce"].empty());
    }
    cloud::Client client(url(), 10s);
    client.SetAuthToken(queryValue(location, "token"));
    auto user = client.FetchUser();
    ASSERT_TRUE(user && user->has_value());
    EXPECT_EQ((*user)->Email, "oidc@example.org");
    EXPECT_EQ((*user)->Name, "Oidc Person");
    auto characters = json::parse(getWithToken("/api/analytics/characters", client.GetAuthToken()).body);
    EXPECT_EQ(characters["characters"].size(), 1u);

    // The same subject signs in to the same account.
    auto again = signIn();
    client.SetAuthToken(queryValue(again.header("Location"), "token"));
    EXPECT_EQ((*client.FetchUser())->ID, (*user)->ID);
    // There is no e-mail and password form beside the provider.
    EXPECT_EQ(
        http("POST", "/auth/login", "flow=x", {{"Content-Type", "application/x-www-form-urlencoded"}}).status,
        404);
}

// Code and state are both genuine here and only the cookie is absent. The service answers 403
// itself, without a redirect that could carry a token.
TEST_F(OidcTest, AReturnWithoutTheBrowsersCookieIsRefused) {
    auto refused = signIn(false);
    EXPECT_EQ(refused.status, 403);
    EXPECT_TRUE(refused.header("Location").empty());
}

// Covers two points of failure: the provider refusing before any code exists, and an ID token
// rejected after the exchange. Both reach the program as a 303 with an error text.
TEST_F(OidcTest, ProviderRefusalsGoBackToTheProgramAsErrors) {
    provider.refuse = true;
    auto cancelled = signIn();
    ASSERT_EQ(cancelled.status, 303);
    EXPECT_EQ(queryValue(cancelled.header("Location"), "error"),
              "sign-in was cancelled or refused: access_denied");
    EXPECT_TRUE(queryValue(cancelled.header("Location"), "token").empty());

    // The refusal has to be switched off again, or the second sign-in would never reach the token
    // endpoint where the audience matters.
    provider.refuse = false;
    provider.audience = "someone-else";
    auto foreign = signIn();
    ASSERT_EQ(foreign.status, 303);
    EXPECT_EQ(queryValue(foreign.header("Location"), "error"),
              "sign-in failed: the ID token was issued to another client");
    // Counts after both attempts, so neither of them may have left a user account behind.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM accounts WHERE kind = 'user'"), 0);
}

TEST_F(OidcTest, AStateIsUsedOnce) {
    auto first = signIn();
    ASSERT_EQ(first.status, 303);
    std::string returnPath;
    {
        std::lock_guard lock(provider.mutex_);
        returnPath = "/auth/google/callback?code=the-code&state=" +
                     cloudservice::percentEncode(provider.authorize["state"]);
    }
    // Like the refused return above, this one sends no cookie, yet the answer is 400 and not 403:
    // the spent state is what stops it.
    EXPECT_EQ(http("GET", returnPath).status, 400);
}

}  // namespace
}  // namespace velmora::testing
