#include "app/app.hpp"

#include "app/address_overrides.hpp"
#include "app/build_config.hpp"
#include "cloud/callback_server.hpp"
#include "core/log.hpp"

namespace velmora {

std::string ragURLFromEnvironment() {
    auto url = ragServiceURLOverride();
    return url.empty() ? std::string(build::cloudURL) : url;
}

App::App(AppConfig config) : config_(std::move(config)), ragURL_(config_.ragURL) {}

App::App(std::string ragURL) : App(AppConfig::fromEnvironment(std::move(ragURL))) {}

App::~App() = default;

void App::startup(bool devMode) {
    devMode_.store(devMode);
    log::line("startup: beginning");
    initDatabase();
    // The copies of the game's data files live beside the database.
    if (!config_.configHome.empty()) initBackups(config_.configHome / "velmora" / "backups");
    initAPIClient();
    initAuth();
    initLLMExecutor();
    log::line("startup: initializing phase manager...");
    initPhaseManager(config_.phaseFolder);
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
