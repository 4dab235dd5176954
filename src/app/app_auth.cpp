// Sign-in and device identity: the bound operations and the loopback callback
// server of the browser sign-in.

#include <nlohmann/json.hpp>

#include "app/address_overrides.hpp"
#include "app/app.hpp"
#include "app/build_config.hpp"
#include "cloud/callback_server.hpp"
#include "core/log.hpp"
#include "platform/browser.hpp"
#include "store/database.hpp"

namespace velmora {

// Handles the browser sign-in and passes token changes to both the stored settings and the running
// clients. OpenAuthURL marks pendingSignIn_ before the browser opens; the callback server later
// hands the returned token or error, with that same object, to cloud::handleAuthCallback.
// setAuthTokenAll is the one way a token reaches the clients from here. authMu_ guards the server
// pointer and the URL opener and is held only briefly, except while the server starts.
std::string App::authCallbackAddress() const { return cloud::authCallbackAddress(authCallbackPort()); }

uint16_t App::authCallbackPort() const {
    std::lock_guard lock(authMu_);
    return authServer_ && authServer_->serving() ? authServer_->port() : config_.authCallbackPort;
}

void App::setURLOpener(URLOpener opener) {
    std::lock_guard lock(authMu_);
    urlOpener_ = std::move(opener);
}

void App::startAuthServer() {
    cloud::CallbackServices services;
    // The services look up the database and client when a callback arrives, not when the server
    // starts, so the callback uses whichever are in place then. They capture `this`, so the server
    // has to be stopped before the App goes.
    services.db = [this] { return db(); };
    services.client = [this] { return apiClient(); };
    services.setAuthTokenAll = [this](const std::string& token) { setAuthTokenAll(token); };
    services.notifyPage = [this](const std::string& token) {
        if (!devMode()) emitEvent("auth-callback", nlohmann::json::array({token}).dump());
    };
    auto server = std::make_unique<cloud::CallbackServer>(
        [this, services](std::string_view token, std::string_view error) {
            return cloud::handleAuthCallback(pendingSignIn_, services, token, error);
        });
    std::lock_guard lock(authMu_);
    // A second start keeps the running server and drops the one just built. A failed start leaves
    // authServer_ empty, and authCallbackPort then reports the configured port.
    if (authServer_) return;
    if (auto started = server->start(cloud::kAuthCallbackHost, config_.authCallbackPort); !started) {
        log::info("Warning: Failed to start auth callback server: {}", started.error().message());
        return;
    }
    authServer_ = std::move(server);
}

void App::stopAuthServer() {
    std::unique_ptr<cloud::CallbackServer> server;
    {
        std::lock_guard lock(authMu_);
        // Moved out under the lock and shut down after it is released, so a slow shutdown does not
        // block authCallbackPort or OpenAuthURL. A second call finds null and does nothing.
        server = std::move(authServer_);
    }
    // Only a server that is serving exists here; one whose port was taken was never kept.
    if (server) server->shutdown();
}

bool App::authServerServing() const {
    std::lock_guard lock(authMu_);
    return authServer_ && authServer_->serving();
}

std::string App::GetDeviceID() {
    auto database = db();
    return cloud::storedDeviceID(database.get());
}

std::string App::GetAPIURL() {
    auto url = apiURLOverride();
    return url.empty() ? std::string(build::cloudURL) : url;
}

Status App::OpenAuthURL(const std::string& url) {
    // Marked before the browser opens, so even an immediate callback finds the sign-in pending.
    // Other addresses open without a mark.
    if (cloud::isSignInURL(url, authCallbackAddress())) pendingSignIn_.mark();
    URLOpener opener;
    {
        std::lock_guard lock(authMu_);
        // Copied so that the opener runs without authMu_; one that called back into
        // authCallbackPort would otherwise deadlock.
        opener = urlOpener_;
    }
    auto opened = opener ? opener(url) : platform::openInBrowser(url);
    if (!opened) log::info("Warning: could not open the browser: {}", opened.error().message());
    return {};
}

Result<std::string> App::GetAuthToken() {
    auto database = db();
    // No database reads as an empty token rather than an error, unlike the setters, which fail.
    if (!database) return std::string();
    return database->GetSetting(store::settings::kAuthToken);
}

Status App::SetAuthToken(const std::string& token) {
    auto database = db();
    if (!database) return fail(store::kNotInitialized);
    setAuthTokenAll(token);
    return database->SetSetting(store::settings::kAuthToken, token);
}

Status App::ClearAuthToken() {
    auto database = db();
    if (!database) return fail(store::kNotInitialized);
    setAuthTokenAll("");
    return database->SetSetting(store::settings::kAuthToken, "");
}

cloud::AuthState App::GetAuthState() {
    auto database = db();
    return cloud::readAuthState(database.get());
}

Status App::SetAuthState(const std::string& token, const std::optional<cloud::AuthUser>& user) {
    auto database = db();
    if (!database) return fail(store::kNotInitialized);
    // Saved before the clients get it: if the write fails, they keep the token they had.
    if (auto saved = database->SetSetting(store::settings::kAuthToken, token); !saved) return saved;
    setAuthTokenAll(token);
    if (!user) return {};
    return cloud::storeAuthUser(*database, *user);
}

Status App::ClearAuthState() {
    auto database = db();
    if (!database) return fail(store::kNotInitialized);
    if (auto saved = database->SetSetting(store::settings::kAuthUser, ""); !saved) return saved;
    if (auto saved = database->SetSetting(store::settings::kAuthToken, ""); !saved) return saved;
    setAuthTokenAll("");
    // Started last, so the background task begins after the old token is gone from both the
    // settings and the clients.
    startCloudTask([this] { ensureDeviceAuth(); });
    return {};
}

}  // namespace velmora
