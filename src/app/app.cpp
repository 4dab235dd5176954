#include "app/app.hpp"

#include "app/address_overrides.hpp"
#include "app/build_config.hpp"
#include "cloud/callback_server.hpp"
#include "core/log.hpp"
#include "phases/data_folder.hpp"
#include "platform/paths.hpp"

namespace velmora {

std::string ragURLFromEnvironment() {
    auto url = ragServiceURLOverride();
    return url.empty() ? std::string(build::cloudURL) : url;
}

App::App(std::string ragURL) : ragURL_(std::move(ragURL)) {}

App::~App() = default;

void App::startup(bool devMode) {
    devMode_.store(devMode);
    log::line("startup: beginning");
    initDatabase();
    // The copies of the game's data files live beside the database.
    if (auto config = platform::configHome(); !config.empty()) initBackups(config / "velmora" / "backups");
    initAPIClient();
    initAuth();
    initLLMExecutor();
    log::line("startup: initializing phase manager...");
    initPhaseManager(phases::dataFolderFromEnvironment());
    log::line("startup: starting auth callback server...");
    startAuthServer();
    initGameFolder();
    log::info("startup: initializing updater (v{})...", build::appVersion);
    initUpdater();
    log::line("startup: complete");
}

void App::shutdown() {
    cancelRequests();
    stopWatcher();
    stopBackups();
    stopUpdater();
    // Cloud requests in flight (also a callback fetching the profile) end first.
    stopCloudTasks();
    stopAuthServer();
    closeDatabase();
}

}  // namespace velmora
