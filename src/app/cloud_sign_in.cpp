// The start-up sign-in: the device sign-in, or the check of a stored token.

#include <chrono>
#include <future>

#include "app/app_core.hpp"
#include "app/cloud_operations.hpp"
#include "core/log.hpp"
#include "store/database.hpp"

namespace velmora {

namespace {
// Bounds how long start-up is held up, not how long the sign-in itself may run.
constexpr auto kDeviceAuthWait = std::chrono::seconds(5);
}

void CloudOperations::ensureDeviceAuth() {
    auto database = core_.db();
    auto client = core_.cloudClient();
    // Both pointers may be null here and are handed on unchecked. The cloud:: prefix is needed,
    // since the bare name would find this member function.
    cloud::ensureDeviceAuth(database.get(), client.get(),
                            [this](const std::string& token) { core_.setAuthTokenAll(token); });
}

void CloudOperations::initAuth() {
    auto database = core_.db();
    if (!database) return;
    if (!core_.config().useStoredSignIn) {
        log::line("startup: no service address given, the stored sign-in stays unused in developer mode");
        return;
    }
    auto stored = database->GetSetting(store::settings::kAuthToken);
    // A token that cannot be read is treated like none at all, so a failed read also leads to the
    // device sign-in.
    if (!stored || stored->empty()) {
        log::line("startup: no auth token, running device auth...");
        // Shared with the task because the wait below may give up first; the promise must then
        // outlive this function for the later set_value.
        auto done = std::make_shared<std::promise<void>>();
        auto finished = done->get_future();
        core_.startCloudTask([this, done] {
            ensureDeviceAuth();
            done->set_value();
        });
        // Running out of time does not cancel the task: a token that arrives later still reaches
        // the core through setAuthTokenAll.
        if (finished.wait_for(kDeviceAuthWait) == std::future_status::ready) {
            log::line("startup: device auth completed");
        } else {
            log::line("startup: device auth timed out, continuing without it");
        }
        return;
    }
    // Put to use before it is checked, so start-up does not wait for the network.
    core_.setAuthTokenAll(*stored);
    log::line("startup: loaded auth token from database, validating in background...");
    core_.startCloudTask([this] { checkStoredToken(); });
}

void CloudOperations::checkStoredToken() {
    auto client = core_.cloudClient();
    if (!client) return;
    switch (client->ValidateToken()) {
        case cloud::TokenStatus::TokenValid:
            log::line("startup: auth token is valid");
            return;
        case cloud::TokenStatus::TokenUnverified:
            // An unreachable service says nothing about the token, so starting offline does not
            // sign the user out.
            log::line("startup: could not reach API to validate token, keeping existing token");
            return;
        case cloud::TokenStatus::TokenInvalid:
            break;
    }
    log::line("startup: auth token is expired/invalid, falling back to device auth");
    // The rejected token is removed from the core and the database before the device sign-in, so
    // that the clearing cannot wipe a new one.
    core_.setAuthTokenAll("");
    if (auto database = core_.db()) {
        (void)database->SetSetting(store::settings::kAuthToken, "");
        (void)database->SetSetting(store::settings::kAuthUser, "");
    }
    ensureDeviceAuth();
}

}  // namespace velmora
