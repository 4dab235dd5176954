#pragma once
// Whether the running program belongs to the system's package manager, which
// then owns its updates: replacing a packaged file behind the package
// manager's back would be undone or reported as damage by its next upgrade.

#include <filesystem>

namespace velmora::updater {

// True when `executable` lives under /usr (where packages install, /usr/local
// excepted: that is the administrator's own) or when this user could not put a
// new file in its place (the file or its folder is not writable).
bool installedByPackageManager(const std::filesystem::path& executable);

}  // namespace velmora::updater
