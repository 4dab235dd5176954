#pragma once
// JSON form of WoWInstallation for the user interface. Include only where
// records are encoded (bindings, developer server).

#include <nlohmann/json.hpp>

#include "core/json_record.hpp"
#include "discovery/installation.hpp"

namespace velmora::discovery {

// clang-format off
inline constexpr auto kWoWInstallationJson = jsonrecord::describe<WoWInstallation>("WoWInstallation",
    jsonrecord::field("path", &WoWInstallation::Path),
    jsonrecord::field("hasAddon", &WoWInstallation::HasAddon),
    jsonrecord::field("characterCount", &WoWInstallation::CharacterCount),
    jsonrecord::field("accountCount", &WoWInstallation::AccountCount));
// clang-format on

inline void to_json(nlohmann::json& out, const WoWInstallation& installation) {
    jsonrecord::write(out, installation, kWoWInstallationJson);
}

}  // namespace velmora::discovery
