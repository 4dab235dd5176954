#include "phases/data_folder.hpp"

#include <cstdlib>

namespace velmora::phases {

std::filesystem::path dataFolder(std::string_view appData, std::string_view home) {
    if (!appData.empty()) return std::filesystem::path(appData) / "velmora";
    return std::filesystem::path(home) / ".velmora";
}

std::filesystem::path dataFolderFromEnvironment() {
    const char* appData = std::getenv("APPDATA");
    const char* home = std::getenv("HOME");
    return dataFolder(appData ? appData : "", home ? home : "");
}

}  // namespace velmora::phases
