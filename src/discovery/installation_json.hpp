#pragma once
// JSON form of WoWInstallation for the user interface. Include only where
// records are encoded (bindings, developer server).

#include <nlohmann/json.hpp>

#include "discovery/installation.hpp"

namespace velmora::discovery {

inline void to_json(nlohmann::json& out, const WoWInstallation& installation) {
    out = nlohmann::json{{"path", installation.Path},
                         {"hasAddon", installation.HasAddon},
                         {"characterCount", installation.CharacterCount},
                         {"accountCount", installation.AccountCount}};
}

}  // namespace velmora::discovery
