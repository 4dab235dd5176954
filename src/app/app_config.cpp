#include "app/app_config.hpp"

#include "phases/data_folder.hpp"
#include "platform/paths.hpp"

namespace velmora {

AppConfig AppConfig::fromEnvironment(std::string ragURL) {
    AppConfig config;
    config.ragURL = std::move(ragURL);
    config.configHome = platform::configHome();
    config.phaseFolder = phases::dataFolderFromEnvironment();
    config.gameSearch = discovery::searchRootsFromEnvironment();
    return config;
}

}  // namespace velmora
