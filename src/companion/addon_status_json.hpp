#pragma once
// JSON form of AddonStatus for the user interface. Include only where records
// are encoded (bindings, developer server).

#include <nlohmann/json.hpp>

#include "companion/installer.hpp"
#include "core/json_record.hpp"

namespace velmora::companion {

// clang-format off
inline constexpr auto kAddonStatusJson = jsonrecord::describe<AddonStatus>("AddonStatus",
    jsonrecord::field("installed", &AddonStatus::Installed),
    jsonrecord::field("installedVersion", &AddonStatus::InstalledVersion),
    jsonrecord::field("bundledVersion", &AddonStatus::BundledVersion),
    jsonrecord::field("updateAvailable", &AddonStatus::UpdateAvailable));
// clang-format on

inline void to_json(nlohmann::json& out, const AddonStatus& status) { jsonrecord::write(out, status, kAddonStatusJson); }

}  // namespace velmora::companion
