// Browser sign-in with the built-in form, ending at the program's own
// loopback callback; tokens, their expiry and sign-out.

#include <ctime>

#include <nlohmann/json.hpp>

#include "cloud/callback_server.hpp"
#include "cloud/device_id.hpp"
#include "cloud/sign_in.hpp"
#include "cloudservice/http/web.hpp"
#include "service_fixture.hpp"

namespace velmora::testing {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// The program's side of a browser sign-in: its callback listener and the
// handler it runs, with a client that receives the token.
class ProgramCallback {
public:
    // The handler and the services below capture this object, so it must stay where it was built.
    // The server is the last member and is therefore destroyed first, before the state its handler
    // uses.
    ProgramCallback()
        : server([this](const cloud::CallbackQuery& query) {
              return cloud::handleAuthCallback(pending, services, query, std::time(nullptr));
          }) {
        // Port 0 lets the system choose, so address() is meaningful only after this call.
        EXPECT_TRUE(server.start("127.0.0.1", 0));
    }

    // Kept apart from construction because each side needs the other's address: the service must
    // know the callback before it starts, and its own URL exists only afterwards.
    void useService(const std::string& url) { client = std::make_shared<cloud::Client>(url, 10s); }
    std::string address() const { return cloud::authCallbackAddress(server.port()); }

    cloud::PendingSignIn pending;
    std::shared_ptr<cloud::Client> client;
    std::string notified;
    // The database supplier gives a null pointer, so these sign-ins run without a local store. The
    // client is looked up at each call, which is why useService may set it later.
    cloud::CallbackServices services{
        [] { return std::shared_ptr<store::Database>(); },
        [this] { return client; },
        [this](const std::string& token) { client->SetAuthToken(token); },
        [this](const std::string& token) { notified = token; },
    };
    cloud::CallbackServer server;
};

// Plays the browser that obeys a redirect: it requests the location, and the program's callback
// handler runs as a result.
net::Response follow(const std::string& location) {
    net::Request request;
    request.url = location;
    request.timeout = 10s;
    auto response = net::perform(request);
    EXPECT_TRUE(response) << location << ": " << response.error().message();
    return response ? std::move(*response) : net::Response{};
}

TEST_F(ServiceTest, BrowserSignInWithTheFormEndsAtTheProgramsCallback) {
    ProgramCallback program;
    // Must be set before start(), or the service would refuse this listener's address, whose port
    // differs from run to run.
    config.redirects = {program.address()};
    start();
    program.useService(url());

    // What the device did before signing in.
    const std::string device = cloud::newDeviceID();
    auto anonymous = deviceClient(device);
    ASSERT_TRUE(
        anonymous->SyncCharacters({{.Name = "Aeryn", .Realm = "Pyrewood Village", .Faction = "Alliance"}}));
    ASSERT_TRUE(anonymous->SyncPrices(scan("Pyrewood Village", "Alliance", clock.now(), {{2589, 100}})));

    // The state is begun with real time because the callback handler also reads real time. The
    // service alone runs on the manual clock.
    const std::string state = program.pending.begin(std::time(nullptr));
    auto browser = openSignIn(program.address(), device, state);
    auto answer = submit(browser, {{"email", "Player@Example.org"},
                                   {"password", "correct horse battery"},
                                   {"name", "Player"},
                                   {"action", "register"}});
    ASSERT_EQ(answer.status, 303) << answer.body;
    const std::string location = answer.header("Location");
    ASSERT_TRUE(location.starts_with(program.address() + "?token=")) << location;
    // The program's state comes back with the token.
    EXPECT_EQ(queryValue(location, "state"), state);
    // Max-Age=0 tells the browser to drop the sign-in cookie once the flow has ended.
    EXPECT_NE(answer.header("Set-Cookie").find("Max-Age=0"), std::string::npos);

    auto landed = follow(location);
    EXPECT_EQ(landed.status, 200);
    EXPECT_NE(landed.body.find("Authentication Successful"), std::string::npos) << landed.body;
    const std::string token = queryValue(location, "token");
    // The token passed the whole way round: redirect, listener, handler, then both the
    // notification and the client.
    EXPECT_EQ(program.notified, token);
    EXPECT_EQ(program.client->GetAuthToken(), token);
    EXPECT_EQ(program.client->ValidateToken(), cloud::TokenStatus::TokenValid);
    auto user = program.client->FetchUser();
    ASSERT_TRUE(user) << user.error().message();
    ASSERT_TRUE(user->has_value());
    EXPECT_EQ((*user)->Email, "player@example.org");
    EXPECT_EQ((*user)->Name, "Player");
    EXPECT_FALSE((*user)->CreatedAt.empty());

    // The device's anonymous characters and prices now belong to the person.
    auto characters = json::parse(getWithToken("/api/analytics/characters", token).body)["characters"];
    ASSERT_EQ(characters.size(), 1u);
    EXPECT_EQ(characters[0]["name"], "Aeryn");
    auto crowd = program.client->GetCrowdPrices("Pyrewood Village", "Alliance");
    ASSERT_TRUE(crowd);
    // The price was reported once, so moving it from the device to the person must leave one
    // report, neither lost nor doubled.
    EXPECT_EQ(crowd->Items.at("2589").NumReports, 1);
    EXPECT_EQ(
        scalar("SELECT COUNT(*) FROM prices p JOIN accounts a ON a.id = p.account_id WHERE a.kind = 'user'"),
        1);
    // Signed in, price syncs have no hourly limit.
    for (int i = 0; i < 15; ++i) {
        ASSERT_TRUE(
            program.client->SyncPrices(scan("Pyrewood Village", "Alliance", clock.now(), {{2589, 100}})));
    }

    // The flow is used up; the same form cannot be sent twice.
    auto replay = submit(
        browser,
        {{"email", "player@example.org"}, {"password", "correct horse battery"}, {"action", "signin"}});
    // The cookie and the password are still right, so the refusal can only come from the spent
    // flow.
    EXPECT_EQ(replay.status, 400);

    // Signing in again later gives a new token for the same account.
    const std::string again = signInThroughForm("player@example.org", "correct horse battery", false);
    ASSERT_FALSE(again.empty());
    EXPECT_NE(again, token);
    EXPECT_EQ(json::parse(getWithToken("/auth/me", again).body)["id"], (*user)->ID);
}

TEST_F(ServiceTest, ARedirectOtherThanTheProgramsCallbackIsRefused) {
    start();
    // Near misses, each wrong in one respect: another host, another port, extra path after the
    // callback, https in place of http, and nothing at all. A comparison by prefix would let the
    // third one through.
    for (const std::string redirect :
         {"http://evil.example/auth/callback", "http://127.0.0.1:9275/auth/callback",
          "http://127.0.0.1:9274/auth/callback/../steal", "https://127.0.0.1:9274/auth/callback", ""}) {
        auto page = http("GET", "/auth/google?redirect=" + cloudservice::percentEncode(redirect));
        EXPECT_EQ(page.status, 400) << redirect;
        EXPECT_TRUE(page.header("Location").empty()) << redirect;
        EXPECT_TRUE(page.header("Set-Cookie").empty()) << redirect;
    }
    // Refusal happens before a flow is stored, so rejected requests leave no rows behind.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM auth_flows"), 0);
    auto allowed =
        http("GET", "/auth/google?redirect=" + cloudservice::percentEncode(config.redirects.front()));
    EXPECT_EQ(allowed.status, 200);
    // This header value forbids other sites to show the form inside a frame.
    EXPECT_NE(allowed.header("Content-Security-Policy").find("frame-ancestors 'none'"), std::string::npos);
}

TEST_F(ServiceTest, AnAttackersOwnSignInCannotFinishThePlayersPendingOne) {
    ProgramCallback program;
    config.redirects = {program.address()};
    start();
    program.useService(url());
    // From here the program waits for a callback that carries this state.
    const std::string playersState = program.pending.begin(std::time(nullptr));

    // The attacker runs a sign-in of their own account, without the player's state...
    auto attacker = openSignIn(program.address());
    // This sign-in is valid in itself and yields a real token. Only the missing state tells the
    // program that the answer is not the one it waits for.
    auto answer = submit(attacker, {{"email", "mallory@example.org"},
                                    {"password", "correct horse battery"},
                                    {"name", "Mallory"},
                                    {"action", "register"}});
    ASSERT_EQ(answer.status, 303) << answer.body;
    // ...and sends the player's browser to the callback with the token it got.
    auto landed = follow(answer.header("Location"));
    EXPECT_NE(landed.body.find("Sign-in failed"), std::string::npos) << landed.body;
    EXPECT_EQ(program.notified, "");
    EXPECT_EQ(program.client->GetAuthToken(), "");
    // The rejected callback must not end the waiting sign-in, so the player can still complete it.
    EXPECT_TRUE(program.pending.pending());
    EXPECT_FALSE(playersState.empty());
}

TEST_F(ServiceTest, ASignInStateThatIsNotPlainTextIsRefused) {
    start();
    // A space, markup, 129 characters and an ampersand. The last would add a token parameter of
    // its own if it were copied into the redirect as it stands.
    for (const std::string& state : {std::string("a b"), std::string("<script>"), std::string(129, 'a'),
                                    std::string("x&token=stolen")}) {
        // The state is encoded so that the service receives the whole text; a bare ampersand would
        // split it into two parameters here.
        auto page = http("GET", "/auth/google?redirect=" + cloudservice::percentEncode(config.redirects.front()) +
                                    "&state=" + cloudservice::percentEncode(state));
        EXPECT_EQ(page.status, 400) << state;
        EXPECT_TRUE(page.header("Set-Cookie").empty()) << state;
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM auth_flows"), 0);
}

TEST_F(ServiceTest, TheFormNeedsTheCookieOfItsOwnPage) {
    start();
    auto browser = openSignIn(config.redirects.front());
    // Another site posting the form cannot send the cookie.
    Browser forged{"", browser.flow};
    auto refused =
        submit(forged, {{"email", "a@example.org"}, {"password", "long enough"}, {"action", "register"}});
    EXPECT_EQ(refused.status, 403);
    Browser wrong{"velmora_signin=guess", browser.flow};
    EXPECT_EQ(submit(wrong, {{"email", "a@example.org"}, {"password", "long enough"}, {"action", "register"}})
                  .status,
              403);
    // The reverse case: a real cookie with an unknown flow is a bad request, 400, where a cookie
    // mismatch gives 403.
    Browser unknown{browser.cookie, "no-such-flow"};
    EXPECT_EQ(submit(unknown, {{"email", "a@example.org"}, {"password", "long enough"}}).status, 400);
    // None of the refused registrations may have created an account.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM accounts"), 0);
    // A flow expires after 15 minutes.
    clock.advance(901);
    EXPECT_EQ(
        submit(browser, {{"email", "a@example.org"}, {"password", "long enough"}, {"action", "register"}})
            .status,
        400);
}

TEST_F(ServiceTest, FailedSignInsAreLimitedAndTextsEscaped) {
    start();
    ASSERT_FALSE(signInThroughForm("victim@example.org", "the real password", true).empty());
    // One form serves all the wrong attempts, since a failed sign-in does not use up its flow.
    auto browser = openSignIn(config.redirects.front());
    // Five failures are answered with 401 each; the sixth attempt meets the limit and gets 429.
    for (int i = 0; i < 5; ++i) {
        auto wrong = submit(browser, {{"email", "victim@example.org"},
                                      {"password", "guess " + std::to_string(i)},
                                      {"action", "signin"}});
        EXPECT_EQ(wrong.status, 401);
        EXPECT_NE(wrong.body.find("Wrong e-mail address or password."), std::string::npos);
    }
    // Even the right password waits now.
    auto limited = submit(
        browser, {{"email", "victim@example.org"}, {"password", "the real password"}, {"action", "signin"}});
    EXPECT_EQ(limited.status, 429);
    // The wait outlasts both the limit and the open form, so the next attempt has to fetch a new
    // page.
    clock.advance(901);
    EXPECT_EQ(
        submit(openSignIn(config.redirects.front()),
               {{"email", "victim@example.org"}, {"password", "the real password"}, {"action", "signin"}})
            .status,
        303);

    // What the browser sent comes back escaped.
    auto other = openSignIn(config.redirects.front());
    // The error page shows the typed address again, which is why markup in it must come back as
    // plain text.
    auto escaped = submit(
        other,
        {{"email", "<script>alert(1)</script>@x.org"}, {"password", "whatever1"}, {"action", "signin"}});
    EXPECT_EQ(escaped.status, 401);
    EXPECT_EQ(escaped.body.find("<script>alert"), std::string::npos);
    EXPECT_NE(escaped.body.find("&lt;script&gt;alert(1)&lt;/script&gt;@x.org"), std::string::npos);
}

TEST_F(ServiceTest, RegistrationChecksItsInput) {
    start();
    struct Case {
        std::string email;
        std::string password;
        int status;
    };
    // The order matters: the fifth row creates the account that the sixth then collides with. The
    // 300-letter password shows that length is limited upwards too.
    const Case cases[] = {
        {"not-an-address", "long enough", 400},
        {"a@b", "long enough", 400},
        {"short@example.org", "short", 400},
        {"ok@example.org", std::string(300, 'x'), 400},
        {"ok@example.org", "long enough", 303},
        // The same address in other letters: answered as a wrong sign-in, so
        // registering tells nobody which addresses have accounts.
        {"OK@example.org", "another one", 401},
    };
    for (const auto& c : cases) {
        // Each row gets its own page, so a spent flow cannot be the cause of a status.
        auto browser = openSignIn(config.redirects.front());
        auto answer = submit(browser, {{"email", c.email}, {"password", c.password}, {"action", "register"}});
        EXPECT_EQ(answer.status, c.status) << c.email;
    }
    // Six attempts, one account: the refused rows stored nothing, and the differently written
    // address did not become a second person.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM accounts WHERE password_hash IS NOT NULL"), 1);
    // Stored hashes are Argon2id, never the password.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM accounts WHERE password_hash LIKE '$argon2id$%'"), 1);
}

TEST_F(ServiceTest, RegisteringAnExistingAddressSaysNothingAStrangerCouldUse) {
    start();
    ASSERT_FALSE(signInThroughForm("known@example.org", "the real password", true).empty());
    // Sends the same address and wrong password through both actions, each from its own page, so
    // that the two answers can be compared directly.
    auto answers = [&](const std::string& email) {
        auto page = submit(openSignIn(config.redirects.front()),
                           {{"email", email}, {"password", "a wrong guess"}, {"action", "signin"}});
        auto registering = submit(openSignIn(config.redirects.front()),
                                  {{"email", email}, {"password", "a wrong guess"}, {"action", "register"}});
        return std::pair{page, registering};
    };
    auto [signIn, registering] = answers("known@example.org");
    // Equal statuses are the point: a differing answer would reveal that the address is
    // registered.
    EXPECT_EQ(registering.status, signIn.status);
    EXPECT_EQ(registering.status, 401);
    EXPECT_NE(registering.body.find("Wrong e-mail address or password."), std::string::npos);
    EXPECT_EQ(registering.body.find("exists"), std::string::npos);
    // The owner registering again with the right password is simply signed in.
    auto owner = submit(openSignIn(config.redirects.front()),
                        {{"email", "known@example.org"}, {"password", "the real password"}, {"action", "register"}});
    EXPECT_EQ(owner.status, 303);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM accounts WHERE password_hash IS NOT NULL"), 1);
}

TEST_F(ServiceTest, AStrangersGuessesLockOutTheirAddressNotTheOwner) {
    // Test requests all arrive from loopback. With this setting the forwarded address is used
    // instead, so one process can appear as two callers.
    config.trustForwardedFor = true;
    start();
    ASSERT_FALSE(signInThroughForm("victim@example.org", "the real password", true).empty());
    const auto attempt = [&](const std::string& password, const std::string& from) {
        return submit(openSignIn(config.redirects.front()),
                      {{"email", "victim@example.org"}, {"password", password}, {"action", "signin"}}, from)
            .status;
    };
    // The first address uses up its five attempts and is then refused even with the right
    // password. The same account stays open to the second address, so failures are not counted by
    // account alone.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(attempt("guess " + std::to_string(i), "198.51.100.9"), 401);
    EXPECT_EQ(attempt("the real password", "198.51.100.9"), 429);
    EXPECT_EQ(attempt("the real password", "203.0.113.4"), 303) << "the owner elsewhere signs in";
}

TEST_F(ServiceTest, RegistrationCanBeTurnedOff) {
    config.registration = false;
    start();
    // The form still opens with registration off, because existing accounts need it to sign in.
    auto browser = openSignIn(config.redirects.front());
    auto page = http("GET", "/auth/google?redirect=" + cloudservice::percentEncode(config.redirects.front()));
    EXPECT_EQ(page.body.find("Create account"), std::string::npos);
    // Hiding the button is not enough: a request that names the action anyway must be refused by
    // the service itself.
    EXPECT_EQ(
        submit(browser, {{"email", "x@example.org"}, {"password", "long enough"}, {"action", "register"}})
            .status,
        403);
}

TEST_F(ServiceTest, AnExpiredTokenIsRefused) {
    // One hour, set before start() so that the device's token gets this lifetime.
    config.tokenLifetime = 3600;
    start();
    auto device = deviceClient(cloud::newDeviceID());
    EXPECT_EQ(device->ValidateToken(), cloud::TokenStatus::TokenValid);
    // After 3599 seconds the token is in its last valid second. One more makes its age equal to
    // the lifetime, and that already counts as expired.
    clock.advance(3599);
    EXPECT_EQ(device->ValidateToken(), cloud::TokenStatus::TokenValid);
    clock.advance(1);
    EXPECT_EQ(device->ValidateToken(), cloud::TokenStatus::TokenInvalid);
    // The client words the same refusal differently by call: fetching the user reports an invalid
    // token, while syncing asks for a new login.
    EXPECT_EQ(device->FetchUser().error().message(), "token invalid or expired");
    EXPECT_EQ(device->SyncCharacters({{.Name = "A", .Realm = "R"}}).error().message(),
              "authentication expired - please log in again");
    EXPECT_EQ(getWithToken("/auth/me", device->GetAuthToken()).status, 401);
    // The maintenance removes it a day later.
    clock.advance(86401);
    // Maintenance is called directly, so the test need not wait for a schedule.
    ASSERT_TRUE(running->service().maintain());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM tokens"), 0);
}

TEST_F(ServiceTest, SignOutRevokesTheToken) {
    start();
    auto device = deviceClient(cloud::newDeviceID());
    const std::string token = device->GetAuthToken();
    auto out = postJson("/auth/logout", "{}", token);
    EXPECT_EQ(out.status, 200);
    // The client still holds the token, so this shows that it was revoked on the service's side
    // and not merely forgotten.
    EXPECT_EQ(device->ValidateToken(), cloud::TokenStatus::TokenInvalid);
    // A revoked token cannot authorise even another sign-out.
    EXPECT_EQ(postJson("/auth/logout", "{}", token).status, 401);
}

TEST_F(ServiceTest, TokensAreStoredOnlyAsHashes) {
    start();
    auto device = deviceClient(cloud::newDeviceID());
    const std::string token = device->GetAuthToken();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM tokens"), 1);
    // Opens the database itself, because the stored form of a token is not visible through the
    // service's answers.
    auto pool = database.inspect();
    auto db = pool->acquire(cloudservice::sql::Access::Read);
    ASSERT_TRUE(db);
    // The count above proved that there is one row, so no condition is needed to find it.
    auto stored = (*db)->text("SELECT hash FROM tokens");
    ASSERT_TRUE(stored && *stored);
    EXPECT_EQ((*stored)->size(), 64u);
    EXPECT_EQ((*stored)->find(token), std::string::npos);
    // Looking for the plain token as a hash must find nothing. The fallback of -1 keeps a missing
    // value from passing as a count of 0.
    auto found = (*db)->integer("SELECT COUNT(*) FROM tokens WHERE hash = $1", {std::string_view(token)});
    EXPECT_EQ(found->value_or(-1), 0);
}

TEST_F(ServiceTest, ADeviceKeepsOnlyItsNewestTokens) {
    start();
    const std::string device = cloud::newDeviceID();
    cloud::Client client(url(), 10s);
    std::vector<std::string> tokens;
    // With 25 tokens issued and 20 kept, indexes 0 to 4 are dropped and index 5 is the oldest
    // survivor. The service's clock is not advanced in the loop, so the order must also hold among
    // tokens issued at the same time.
    for (int i = 0; i < 25; ++i) tokens.push_back(client.DeviceAuth(device)->Token);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM tokens"), 20);
    client.SetAuthToken(tokens.front());
    EXPECT_EQ(client.ValidateToken(), cloud::TokenStatus::TokenInvalid);
    client.SetAuthToken(tokens.back());
    EXPECT_EQ(client.ValidateToken(), cloud::TokenStatus::TokenValid);
    client.SetAuthToken(tokens[5]);
    EXPECT_EQ(client.ValidateToken(), cloud::TokenStatus::TokenValid);
}

TEST_F(ServiceTest, NewDevicesPerAddressAreLimited) {
    // Replaces the 0 from SetUp, which lets the other tests create devices freely.
    config.deviceSignupsPerHour = 2;
    start();
    cloud::Client client(url(), 10s);
    const std::string first = cloud::newDeviceID();
    EXPECT_TRUE(client.DeviceAuth(first));
    EXPECT_TRUE(client.DeviceAuth(cloud::newDeviceID()));
    auto third = client.DeviceAuth(cloud::newDeviceID());
    ASSERT_FALSE(third);
    EXPECT_EQ(third.error().message(), "device auth failed: status 429");
    // A device the service knows still signs in.
    EXPECT_TRUE(client.DeviceAuth(first));
    // One second more than an hour, after which a new device is accepted again.
    clock.advance(3601);
    EXPECT_TRUE(client.DeviceAuth(cloud::newDeviceID()));
}

}  // namespace
}  // namespace velmora::testing
