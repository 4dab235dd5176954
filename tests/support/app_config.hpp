#pragma once
// The application's configuration for a test: every folder of it in the
// test's own folder, never the user's.

#include <filesystem>
#include <string>
#include <utility>

#include "app/app_config.hpp"

namespace velmora::testing {

// The user's configuration folder root/config (where isolateUserFolders points
// the rest of the program too) with the data-file copies beside the database,
// the phase file in root/phases, the game looked
// for under root/home only, and the service at `ragURL`.
inline AppConfig appConfigUnder(const std::filesystem::path& root,
                                std::string ragURL = "http://127.0.0.1:1") {
    AppConfig config;
    config.ragURL = std::move(ragURL);
    config.configHome = root / "config";
    config.dataFileCopies = config.configHome / "velmora" / "backups";
    config.phaseFolder = root / "phases";
    config.gameSearch = {root / "home", {}};
    return config;
}

// `config` after `change`, for a member's initialiser.
template <typename Change>
AppConfig changed(AppConfig config, Change change) {
    change(config);
    return config;
}

}  // namespace velmora::testing
