/*
 * Obtains the service token in two ways and keeps the result in the database settings.
 * ensureDeviceAuth trades a stored device ID for a token without user interaction. A browser
 * sign-in starts with PendingSignIn::begin, whose random state must come back in the callback;
 * handleAuthCallback checks it, uses it up, then stores and hands out the token and looks up the
 * user. readAuthState later rebuilds the sign-in state from those settings. The pending state is
 * shared between threads and guarded by its own mutex.
 */
#include "cloud/sign_in.hpp"

#include <random>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "cloud/client.hpp"
#include "cloud/device_id.hpp"
#include "core/json_record.hpp"
#include "core/log.hpp"
#include "store/database.hpp"

namespace velmora::cloud {

using nlohmann::json;

namespace {

// A text shorter than `length` comes back whole, as substr clamps the count. Used to log only the
// start of identifiers.
std::string prefix(std::string_view text, size_t length) { return std::string(text.substr(0, length)); }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Query value decoding: '+' is a space, %XX a byte; a broken escape stays as is.
std::string decodeQueryValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '+') {
            out.push_back(' ');
        } else if (value[i] == '%' && i + 2 < value.size() && hexValue(value[i + 1]) >= 0 && hexValue(value[i + 2]) >= 0) {
            // For %2F this is 2 * 16 + 15 = 47, the slash. An escape cut off by the end, as in
            // "a%4", fails the length test and is copied literally.
            out.push_back(static_cast<char>(hexValue(value[i + 1]) * 16 + hexValue(value[i + 2])));
            i += 2;
        } else {
            out.push_back(value[i]);
        }
    }
    return out;
}

std::string page(std::string_view title, std::string_view body) {
    // Doubled braces are fmt's escape for the literal braces of the CSS. Title and body are
    // inserted as they are, so callers must escape any outside text first.
    return fmt::format(R"(<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<title>{0}</title>
<style>
body {{ background: #1a1a2e; color: #ffffff; font-family: system-ui, -apple-system, "Segoe UI", sans-serif;
       display: flex; align-items: center; justify-content: center; min-height: 100vh; margin: 0; }}
.box {{ text-align: center; }}
</style>
</head>
<body>
<div class="box">
{1}
</div>
</body>
</html>
)",
                       title, body);
}

}  // namespace

std::string authCallbackAddress(uint16_t port) {
    return fmt::format("http://{}:{}{}", kAuthCallbackHost, port, kAuthCallbackPath);
}

namespace {

using jsonrecord::field;
using jsonrecord::omitEmpty;

// clang-format off
constexpr auto kAuthUser = jsonrecord::describe<AuthUser>("AuthUser",
    field("id", &AuthUser::ID),
    field("email", &AuthUser::Email),
    field("name", &AuthUser::Name),
    field("picture", &AuthUser::Picture, omitEmpty));

// isAuthenticated is always written, while the omitEmpty keys disappear when unset, so a
// signed-out state has no empty token or user.
constexpr auto kAuthState = jsonrecord::describe<AuthState>("AuthState",
    field("isAuthenticated", &AuthState::IsAuthenticated),
    field("user", &AuthState::User, omitEmpty),
    field("token", &AuthState::Token, omitEmpty),
    field("deviceId", &AuthState::DeviceID, omitEmpty));
// clang-format on

}  // namespace

void to_json(json& j, const AuthUser& user) { jsonrecord::write(j, user, kAuthUser); }
void from_json(const json& j, AuthUser& user) { jsonrecord::read(j, user, kAuthUser); }

// The JSON library finds this overload through AuthUser's namespace, by argument-dependent lookup
// on the optional's template argument.
void to_json(json& j, const std::optional<AuthUser>& user) { j = user ? json(*user) : json(nullptr); }

void from_json(const json& j, std::optional<AuthUser>& user) {
    if (j.is_null()) {
        user.reset();
        return;
    }
    AuthUser value;
    from_json(j, value);
    user = std::move(value);
}

void to_json(json& j, const AuthState& state) { jsonrecord::write(j, state, kAuthState); }

// Does not look at an already stored token: each successful call replaces it, so call this only
// when no existing sign-in has to be kept. The stored user is left alone.
void ensureDeviceAuth(store::Database* db, const Client* client, const TokenSink& setAuthTokenAll) {
    if (!db || !client) return;
    auto stored = db->GetSetting(store::settings::kDeviceID);
    std::string deviceID = stored ? *stored : std::string();
    if (deviceID.empty()) {
        deviceID = newDeviceID();
        if (auto saved = db->SetSetting(store::settings::kDeviceID, deviceID); !saved) {
            log::info("ensureDeviceAuth: failed to save device_id: {}", saved.error().message());
            // An ID that could not be saved is not used, because the next run would generate a
            // different one and appear as another device.
            return;
        }
        log::info("ensureDeviceAuth: generated new device_id: {}", prefix(deviceID, 8));
    }
    auto answer = client->DeviceAuth(deviceID);
    if (!answer) {
        log::info("ensureDeviceAuth: device auth failed: {}", answer.error().message());
        return;
    }
    // The token is put to use before it is saved, so a failed write costs only persistence: this
    // session works, and a later call can ask again with the same device ID.
    setAuthTokenAll(answer->Token);
    if (auto saved = db->SetSetting(store::settings::kAuthToken, answer->Token); !saved) {
        log::info("ensureDeviceAuth: failed to save token: {}", saved.error().message());
    }
    log::info("ensureDeviceAuth: anonymous auth established (user={}, anonymous={})", prefix(answer->UserID, 8),
              answer->IsAnonymous);
}

std::string storedDeviceID(store::Database* db) {
    if (!db) return {};
    auto value = db->GetSetting(store::settings::kDeviceID);
    return value ? *value : std::string();
}

Status storeAuthUser(store::Database& db, const AuthUser& user) {
    // The replace handler turns invalid UTF-8, for instance in a name, into the replacement
    // character; the default handler would throw. The indent of -1 gives compact JSON.
    return db.SetSetting(store::settings::kAuthUser, json(user).dump(-1, ' ', false, json::error_handler_t::replace));
}

// The device ID is filled in whenever it is known. A token without a user record gives
// IsAuthenticated false with Token set, the state ensureDeviceAuth leaves on a new installation;
// token and user together give true.
AuthState readAuthState(store::Database* db) {
    AuthState state;
    if (!db) return state;
    if (auto deviceID = db->GetSetting(store::settings::kDeviceID); deviceID && !deviceID->empty()) state.DeviceID = *deviceID;
    auto token = db->GetSetting(store::settings::kAuthToken);
    if (!token || token->empty()) return state;
    if (auto userJson = db->GetSetting(store::settings::kAuthUser); userJson && !userJson->empty()) {
        auto user = jsonread::decode<AuthUser>(*userJson);
        // A user record that does not decode counts as signed out, and the token is withheld as
        // well.
        if (!user) return state;
        state.IsAuthenticated = true;
        state.User = std::move(*user);
    }
    state.Token = *token;
    return state;
}

// The first matching key wins, and names are decoded before the comparison. With key "b",
// "x?a=1&b=c%20d#e" gives "c d". A missing key and an empty value both give the empty text.
std::string firstQueryValue(std::string_view url, std::string_view key) {
    auto question = url.find('?');
    if (question == std::string_view::npos) return {};
    std::string_view query = url.substr(question + 1);
    if (auto hash = query.find('#'); hash != std::string_view::npos) query = query.substr(0, hash);
    while (!query.empty()) {
        auto amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        // The rest is advanced before the pair is examined, so the `continue` below cannot loop
        // forever on the same pair.
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        auto equals = pair.find('=');
        if (decodeQueryValue(pair.substr(0, equals)) != key) continue;
        return equals == std::string_view::npos ? std::string() : decodeQueryValue(pair.substr(equals + 1));
    }
    return {};
}

// The decoded redirect must equal the address byte for byte, including scheme, host, port and
// path; a matching beginning is not enough.
bool isSignInURL(std::string_view url, std::string_view callbackAddress) {
    return firstQueryValue(url, "redirect") == callbackAddress;
}

std::string successPage() {
    return page("Authentication Successful",
                "<h1 style=\"color: #22c55e;\">\u2713 Authentication Successful</h1>\n"
                "<p>You can close this window and return to the app.</p>\n"
                "<script>setTimeout(function () { window.close(); }, 2000);</script>");
}

// The message can be the callback's own error text, which comes from the request, so it is escaped
// before it enters the page.
std::string failurePage(std::string_view message) {
    return page("Authentication Failed", fmt::format("<h1 style=\"color: #ef4444;\">Authentication Failed</h1>\n"
                                                     "<p>{}</p>\n"
                                                     "<p>You can close this window and try again.</p>",
                                                     htmlEscape(message)));
}

namespace {

// Compares without stopping at the first difference, so the time taken tells
// nothing about how much of a guess was right.
bool sameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char difference = 0;
    // XOR leaves the bits that differ and OR keeps them: "abc" against "abd" ends with 0x07, so
    // the result is false.
    for (size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

std::string randomState() {
    std::random_device source;  // the kernel's random source on Linux
    std::string state;
    // Eight 32-bit values of eight padded hex digits make 64 characters. The zero padding keeps
    // the length fixed, and hex digits need no escaping in a URL.
    for (int i = 0; i < 8; ++i) state += fmt::format("{:08x}", source());
    return state;
}

}  // namespace

// Overwrites any earlier state, so only the most recently started sign-in can still be completed.
std::string PendingSignIn::begin(int64_t now) {
    std::lock_guard lock(mutex_);
    state_ = randomState();
    startedAt_ = now;
    return state_;
}

// The caller must hold mutex_. The empty check comes first because an empty incoming state would
// otherwise equal a state not yet begun or already taken. A callback exactly kLifetimeSeconds
// after the start still counts; one dated before the start does not.
bool PendingSignIn::matchesLocked(std::string_view state, int64_t now) const {
    return !state_.empty() && now - startedAt_ <= kLifetimeSeconds && now >= startedAt_ && sameText(state, state_);
}

bool PendingSignIn::matches(std::string_view state, int64_t now) const {
    std::lock_guard lock(mutex_);
    return matchesLocked(state, now);
}

// Check and clear happen under one lock, so of two simultaneous callbacks with the same state only
// one gets true.
bool PendingSignIn::take(std::string_view state, int64_t now) {
    std::lock_guard lock(mutex_);
    if (!matchesLocked(state, now)) return false;
    state_.clear();
    return true;
}

// Ignores the lifetime: an expired sign-in that nobody took still counts as pending.
bool PendingSignIn::pending() const {
    std::lock_guard lock(mutex_);
    return !state_.empty();
}

std::string withState(std::string_view url, std::string_view state) {
    const char separator = url.find('?') == std::string_view::npos ? '?' : '&';
    // The state is appended unescaped, which suits the hex text from randomState; other values
    // would need encoding first.
    return fmt::format("{}{}state={}", url, separator, state);
}

std::string handleAuthCallback(PendingSignIn& pending, const CallbackServices& services, const CallbackQuery& query,
                               int64_t now) {
    // Comes before anything else in the query is used, so a foreign request changes no setting and
    // leaves the real sign-in pending.
    if (!pending.matches(query.state, now)) {
        log::line("Auth callback refused: it does not answer a sign-in started here, or that sign-in expired");
        return failurePage("Sign-in failed: this sign-in was not started in Velmora, or it has expired. "
                           "Start it again from Velmora.");
    }
    if (!query.error.empty()) {
        log::info("Auth callback received error: {}", query.error);
        return failurePage(query.error);
    }
    // The empty-token test short-circuits, so a callback without a token does not use up the
    // state. take can still fail after the earlier match if another callback got there first.
    if (query.token.empty() || !pending.take(query.state, now)) {
        log::line("Auth callback received without token");
        return failurePage("No token received");
    }
    log::line("Auth callback received token successfully");
    const std::string tokenText(query.token);
    auto db = services.db ? services.db() : nullptr;
    if (db) {
        if (auto saved = db->SetSetting(store::settings::kAuthToken, tokenText); !saved) {
            log::info("Failed to store auth token: {}", saved.error().message());
        }
    }
    if (auto client = services.client ? services.client() : nullptr) {
        // Must precede FetchUser, which has no token parameter and relies on the token already
        // set.
        services.setAuthTokenAll(tokenText);
        auto user = client->FetchUser();
        if (!user) {
            log::info("Auth callback: failed to fetch user info: {}", user.error().message());
        } else if (user->has_value()) {
            const UserInfo& info = **user;
            const AuthUser stored{info.ID, info.Email, info.Name, info.Picture};
            if (auto saved = db ? storeAuthUser(*db, stored) : Status{}; !saved) {
                log::info("Failed to store user info: {}", saved.error().message());
            } else {
                log::info("Auth callback: user info stored for {}", info.Email);
            }
        }
    }
    // Reached even if saving or the user lookup failed; those are only logged, because the token
    // itself was received.
    if (services.notifyPage) services.notifyPage(tokenText);
    return successPage();
}

}  // namespace velmora::cloud
