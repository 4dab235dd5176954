/*
 * Chooses the data folder from two strings, so the rule itself does not touch the environment:
 * "/a" and "/h" give "/a/velmora", an empty appData "/h/.velmora".
 */
#include "phases/data_folder.hpp"

#include "platform/environment.hpp"
#include "platform/paths.hpp"

namespace velmora::phases {

std::filesystem::path dataFolder(std::string_view appData, std::string_view home) {
    if (!appData.empty()) return std::filesystem::path(appData) / "velmora";
    return std::filesystem::path(home) / ".velmora";
}

std::filesystem::path dataFolderFromEnvironment() {
    return dataFolder(platform::environmentValue("APPDATA"), platform::homeFolder().string());
}

}  // namespace velmora::phases
