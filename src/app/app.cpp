#include "app/app.hpp"

#include <cstdlib>

#include "app/build_config.hpp"
#include "core/log.hpp"
#include "phases/data_folder.hpp"

namespace velmora {

std::string ragURLFromEnvironment() {
    const char* value = std::getenv("RAG_SERVICE_URL");
    if (value && *value) return value;
    return std::string(build::cloudURL);
}

App::App(std::string ragURL) : ragURL_(std::move(ragURL)) {}

App::~App() = default;

void App::startup(bool devMode) {
    devMode_.store(devMode);
    log::line("startup: beginning");
    initDatabase();
    log::line("startup: initializing phase manager...");
    initPhaseManager(phases::dataFolderFromEnvironment());
    initGameFolder();
    log::info("startup: initializing updater (v{})...", build::appVersion);
    initUpdater();
    log::line("startup: complete");
}

void App::shutdown() {
    stopWatcher();
    stopUpdater();
    closeDatabase();
}

}  // namespace velmora
