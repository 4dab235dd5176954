#pragma once
// Signing in to the cloud service: the device identifier, anonymous device
// sign-in, the stored sign-in state, and what the loopback callback of a
// browser sign-in does. The token and the profile live in the settings
// `auth_token` and `auth_user`, the identifier in `device_id`.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "cloud/callback_server.hpp"
#include "core/text.hpp"
#include "core/result.hpp"

namespace velmora::store {
class Database;
}

namespace velmora::cloud {

class Client;

inline constexpr uint16_t kAuthCallbackPort = 9274;
inline constexpr std::string_view kAuthCallbackHost = "127.0.0.1";
inline constexpr std::string_view kAuthCallbackPath = "/auth/callback";

// "http://127.0.0.1:<port>/auth/callback".
std::string authCallbackAddress(uint16_t port = kAuthCallbackPort);

// The signed-in person as stored under `auth_user`.
struct AuthUser {
    std::string ID;
    std::string Email;
    std::string Name;
    std::string Picture;
    bool operator==(const AuthUser&) const = default;
};

// The answer of GetAuthState.
struct AuthState {
    bool IsAuthenticated = false;
    std::optional<AuthUser> User;
    std::string Token;
    std::string DeviceID;
    bool operator==(const AuthState&) const = default;
};

void to_json(nlohmann::json& j, const AuthUser& user);
void from_json(const nlohmann::json& j, AuthUser& user);
void to_json(nlohmann::json& j, const std::optional<AuthUser>& user);
void from_json(const nlohmann::json& j, std::optional<AuthUser>& user);
void to_json(nlohmann::json& j, const AuthState& state);

// Hands a token (empty: none) to every client that needs it.
using TokenSink = std::function<void(const std::string& token)>;

// Device sign-in: makes sure a device identifier is stored, trades it for an
// anonymous token and stores that. Does nothing without a database or client;
// failures are logged only.
void ensureDeviceAuth(store::Database* db, const Client* client, const TokenSink& setAuthTokenAll);

// The stored identifier; "" without a database or on a read failure.
std::string storedDeviceID(store::Database* db);

// Stores the signed-in person under `auth_user`.
Status storeAuthUser(store::Database& db, const AuthUser& user);
// The sign-in state as stored; never fails.
AuthState readAuthState(store::Database* db);

// The first value of query key `key` in a URL or request target, decoded
// ('+' as space); "" when absent.
std::string firstQueryValue(std::string_view url, std::string_view key);

// True when the URL's query key `redirect` holds `callbackAddress`.
bool isSignInURL(std::string_view url, std::string_view callbackAddress);

// & ' < > " as entities.
using text::htmlEscape;
std::string successPage();
std::string failurePage(std::string_view message);

// The browser sign-in this program started and whose answer it waits for.
// Its random state goes out in the sign-in address and must come back with
// the callback, so a callback that another page or program sends (to sign the
// player in to someone else's account) is refused. It lasts 10 minutes.
class PendingSignIn {
public:
    static constexpr int64_t kLifetimeSeconds = 600;

    // Starts a sign-in (replacing any earlier one): answers its state.
    std::string begin(int64_t now);
    // True when `state` is the pending sign-in's and it has not expired.
    bool matches(std::string_view state, int64_t now) const;
    // The same, and ends the sign-in, so only one callback can take it.
    bool take(std::string_view state, int64_t now);
    bool pending() const;

private:
    bool matchesLocked(std::string_view state, int64_t now) const;

    mutable std::mutex mutex_;
    std::string state_;
    int64_t startedAt_ = 0;
};

// The sign-in address with the pending sign-in's state added to its query.
std::string withState(std::string_view url, std::string_view state);

// What the callback needs of the application.
struct CallbackServices {
    std::function<std::shared_ptr<store::Database>()> db;
    std::function<std::shared_ptr<Client>()> client;
    TokenSink setAuthTokenAll;
    // Tells the page a token arrived (nothing when there is no window).
    std::function<void(const std::string& token)> notifyPage;
};

// Handles one request to the callback address at `now` and answers its HTML
// page. A request without the pending sign-in's state changes nothing.
std::string handleAuthCallback(PendingSignIn& pending, const CallbackServices& services, const CallbackQuery& query,
                               int64_t now);

}  // namespace velmora::cloud
