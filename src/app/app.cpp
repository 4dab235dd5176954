#include "app/app.hpp"

#include "app/address_overrides.hpp"
#include "app/build_config.hpp"
#include "core/log.hpp"
#include "store/database.hpp"
#include "updater/updater.hpp"

namespace velmora {

std::string ragURLFromEnvironment() {
    auto url = ragServiceURLOverride();
    return url.empty() ? std::string(build::cloudURL) : url;
}

App::App(AppConfig config)
    : core_(std::move(config)),
      account_(core_, [this](std::shared_ptr<const model::AccountData> account) {
          // The background cloud sync of each account served (at most one attempt a minute).
          cloud_.startCloudSync(std::move(account));
      }),
      market_(core_, account_),
      cloud_(core_, account_),
      advisor_(core_, account_, market_),
      phases_(core_),
      update_(core_, window_) {}

App::App(std::string ragURL) : App(AppConfig::fromEnvironment(std::move(ragURL))) {}

App::~App() {
    // The cloud tasks use the areas; the core that runs them goes last.
    core_.stopCloudTasks();
}

void App::startup(bool devMode) {
    core_.setDevMode(devMode);
    log::line("startup: beginning");
    core_.buildServices();
    cloud_.initAuth();
    log::line("startup: starting auth callback server...");
    cloud_.startAuthServer();
    account_.initGameFolder();
    log::line("startup: complete");
}

void App::shutdown() {
    core_.cancelRequests();
    account_.stopWatcher();
    account_.stopCopies();
    if (auto updater = core_.updater()) updater->stop();
    // Cloud requests in flight (also a callback fetching the profile) end first.
    core_.stopCloudTasks();
    cloud_.stopAuthServer();
    auto database = core_.db();
    if (!database) return;
    // The account's last cached copy is written before the file closes.
    account_.flushCache();
    // Callers still holding it get "database is closed" rather than a dangling handle.
    if (auto status = database->Close(); !status) {
        log::info("Warning: failed to close database: {}", status.error().message());
    }
}

}  // namespace velmora
