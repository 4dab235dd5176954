// Sign-in and device identity: the bound operations and the loopback callback
// server of the browser sign-in.

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/address_overrides.hpp"
#include "app/app_core.hpp"
#include "app/cloud_operations.hpp"
#include "app/build_config.hpp"
#include "cloud/callback_server.hpp"
#include "core/log.hpp"
#include "platform/browser.hpp"
#include "store/database.hpp"

namespace velmora {

CloudOperations::CloudOperations(AppCore& core, AccountOperations& account)
    : core_(core), account_(account) {}

// Stopping here rather than leaving it to member destruction matters: members go in reverse order
// of declaration, so pendingSignIn_ would be gone before authServer_ while the listener's handler
// could still be using it.
CloudOperations::~CloudOperations() { stopAuthServer(); }

// Takes authMu_ through authCallbackPort, so it must not be called with that mutex held;
// OpenAuthURL builds the same address from authCallbackPortLocked instead.
std::string CloudOperations::authCallbackAddress() const { return cloud::authCallbackAddress(authCallbackPort()); }

uint16_t CloudOperations::authCallbackPortLocked() const {
    // A listener that exists but no longer serves counts as none, and the configured port is
    // reported.
    return authServer_ && authServer_->serving() ? authServer_->port() : core_.config().authCallbackPort;
}

uint16_t CloudOperations::authCallbackPort() const {
    std::lock_guard lock(authMu_);
    return authCallbackPortLocked();
}

void CloudOperations::setURLOpener(URLOpener opener) {
    std::lock_guard lock(authMu_);
    urlOpener_ = std::move(opener);
}

void CloudOperations::startAuthServer() {
    cloud::CallbackServices services;
    // These look up the database and client when a callback arrives, so the handler works with
    // what the core holds then, not with what it held at start-up.
    services.db = [this] { return core_.db(); };
    services.client = [this] { return core_.cloudClient(); };
    services.setAuthTokenAll = [this](const std::string& token) { core_.setAuthTokenAll(token); };
    services.notifyPage = [this](const std::string& token) {
        // The event's payload is a JSON array with the token as its one element: abc becomes
        // ["abc"], with quotes and backslashes escaped by the library.
        core_.emitEvent("auth-callback", nlohmann::json::array({token}).dump());
    };
    // The handler copies services because it outlives this function, whose local would be gone by
    // the first callback.
    auto server = std::make_unique<cloud::CallbackServer>([this, services](const cloud::CallbackQuery& query) {
        return cloud::handleAuthCallback(pendingSignIn_, services, query, core_.clock().now());
    });
    std::lock_guard lock(authMu_);
    // A second call keeps the first listener and drops the new, never started one.
    if (authServer_) return;
    // On failure authServer_ stays empty, and OpenAuthURL takes that as the reason to refuse a
    // sign-in.
    if (auto started = server->start(cloud::kAuthCallbackHost, core_.config().authCallbackPort); !started) {
        log::info("Warning: Failed to start auth callback server: {}", started.error().message());
        return;
    }
    authServer_ = std::move(server);
}

void CloudOperations::stopAuthServer() {
    std::unique_ptr<cloud::CallbackServer> server;
    {
        std::lock_guard lock(authMu_);
        // The pointer is taken under the lock but shut down after it, so callers needing authMu_
        // are not held up while the shutdown waits. It also leaves authServer_ null, which makes a
        // second stop, such as the destructor's, do nothing.
        server = std::move(authServer_);
    }
    // Only a server that is serving exists here; one whose port was taken was never kept.
    if (server) server->shutdown();
}

bool CloudOperations::authServerServing() const {
    std::lock_guard lock(authMu_);
    return authServer_ && authServer_->serving();
}

std::string CloudOperations::GetDeviceID() {
    auto database = core_.db();
    return cloud::storedDeviceID(database.get());
}

std::string CloudOperations::GetAPIURL() {
    auto url = apiURLOverride();
    // A non-empty override wins over the address built into the program.
    return url.empty() ? std::string(build::cloudURL) : url;
}

Status CloudOperations::OpenAuthURL(const std::string& url) {
    std::string address = url;
    URLOpener opener;
    {
        std::lock_guard lock(authMu_);
        // Copied so that the opener runs after the lock is released; one that asks for the
        // callback port would otherwise block on authMu_.
        opener = urlOpener_;
        // Only a sign-in URL that answers to this program's own callback address gets a state and
        // needs the listener. Any other URL is opened unchanged, whether or not the listener runs.
        if (cloud::isSignInURL(url, cloud::authCallbackAddress(authCallbackPortLocked()))) {
            // Without the listener the token would go to whoever holds the port.
            if (!authServer_ || !authServer_->serving()) {
                return fail(fmt::format("cannot sign in: Velmora could not listen for the sign-in's answer on {}:{} "
                                        "(another program may be using that port); restart Velmora and try again",
                                        cloud::kAuthCallbackHost, core_.config().authCallbackPort));
            }
            // The sign-in begins only once the listener is known to serve, so a refused attempt
            // leaves pendingSignIn_ untouched.
            address = cloud::withState(url, pendingSignIn_.begin(core_.clock().now()));
        }
    }
    auto opened = opener ? opener(address) : platform::openInBrowser(address);
    if (!opened) log::info("Warning: could not open the browser: {}", opened.error().message());
    return {};
}

Result<std::string> CloudOperations::GetAuthToken() {
    auto database = core_.db();
    // No database reads as an empty token rather than an error, while the setters below fail
    // without one.
    if (!database) return std::string();
    return database->GetSetting(store::settings::kAuthToken);
}

Status CloudOperations::SetAuthToken(const std::string& token) {
    auto database = core_.db();
    if (!database) return fail(store::kNotInitialized);
    core_.setAuthTokenAll(token);
    return database->SetSetting(store::settings::kAuthToken, token);
}

Status CloudOperations::ClearAuthToken() {
    auto database = core_.db();
    if (!database) return fail(store::kNotInitialized);
    core_.setAuthTokenAll("");
    return database->SetSetting(store::settings::kAuthToken, "");
}

cloud::AuthState CloudOperations::GetAuthState() {
    auto database = core_.db();
    return cloud::readAuthState(database.get());
}

Status CloudOperations::SetAuthState(const std::string& token, const std::optional<cloud::AuthUser>& user) {
    auto database = core_.db();
    if (!database) return fail(store::kNotInitialized);
    // The token is saved before it is put to use, so a failed write returns with the core still on
    // its former token.
    if (auto saved = database->SetSetting(store::settings::kAuthToken, token); !saved) return saved;
    core_.setAuthTokenAll(token);
    if (!user) return {};
    return cloud::storeAuthUser(*database, *user);
}

Status CloudOperations::ClearAuthState() {
    auto database = core_.db();
    if (!database) return fail(store::kNotInitialized);
    // Either failed write ends the call early, so the running token is dropped only after both
    // stored values are cleared.
    if (auto saved = database->SetSetting(store::settings::kAuthUser, ""); !saved) return saved;
    if (auto saved = database->SetSetting(store::settings::kAuthToken, ""); !saved) return saved;
    core_.setAuthTokenAll("");
    // Comes last because the device sign-in may set a new token, which the clearing above would
    // wipe if it ran afterwards.
    core_.startCloudTask([this] { ensureDeviceAuth(); });
    return {};
}

}  // namespace velmora
