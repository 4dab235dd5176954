#include "app/app_config.hpp"

#include "app/build_config.hpp"
#include "core/log.hpp"
#include "phases/data_folder.hpp"
#include "platform/paths.hpp"
#include "platform/process.hpp"

namespace velmora {

updater::UpdaterOptions defaultUpdaterOptions() {
    updater::UpdaterOptions options;
    options.currentVersion = std::string(build::appVersion);
    options.manifestURL = std::string(build::updateManifestURL);
    options.publicKey = std::string(build::updatePublicKey);
    options.timeout = std::chrono::seconds(30);
    options.assetKey = updater::platformAssetKey();
    // Resolved now: once an update has replaced the file, /proc/self/exe names
    // the deleted original.
    if (auto executable = platform::currentExecutable()) {
        options.executable = std::move(*executable);
    } else {
        log::info("[Updater] Warning: Failed to get executable path: {}", executable.error().message());
    }
    return options;
}

AppConfig AppConfig::fromEnvironment(std::string ragURL) {
    AppConfig config;
    config.ragURL = std::move(ragURL);
    config.configHome = platform::configHome();
    if (!config.configHome.empty()) config.dataFileCopies = config.configHome / "velmora" / "backups";
    config.phaseFolder = phases::dataFolderFromEnvironment();
    config.gameSearch = discovery::searchRootsFromEnvironment();
    config.updates = defaultUpdaterOptions();
    return config;
}

}  // namespace velmora
