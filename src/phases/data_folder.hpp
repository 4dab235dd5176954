#pragma once
// Where phases.json lives. Existing installations keep their file there, so the
// rule must not change.

#include <filesystem>
#include <string_view>

namespace velmora::phases {

// `velmora` under APPDATA when that is non-empty, else `.velmora` under HOME.
std::filesystem::path dataFolder(std::string_view appData, std::string_view home);

// The same rule on the process environment.
std::filesystem::path dataFolderFromEnvironment();

}  // namespace velmora::phases
