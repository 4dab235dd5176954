#include "updater/install_kind.hpp"

#include <unistd.h>

namespace velmora::updater {

bool installedByPackageManager(const std::filesystem::path& executable) {
    const std::filesystem::path path = executable.lexically_normal();
    const auto isUnder = [&](const std::filesystem::path& root) {
        auto [rootEnd, pathAt] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
        return rootEnd == root.end();
    };
    if (isUnder("/usr") && !isUnder("/usr/local")) return true;
    // An update writes a new file beside the old one and renames it over it.
    const auto folder = path.parent_path();
    return ::access(path.c_str(), W_OK) != 0 || ::access(folder.empty() ? "." : folder.c_str(), W_OK) != 0;
}

}  // namespace velmora::updater
