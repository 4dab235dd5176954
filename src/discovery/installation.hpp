#pragma once
// A game installation (the "_anniversary_" folder of a "World of Warcraft"
// folder) and what it holds of the addon's data.

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::discovery {

inline constexpr std::string_view kEditionFolder = "_anniversary_";
inline constexpr std::string_view kGameFolder = "World of Warcraft";
inline constexpr std::string_view kDataFileName = "VelmoraCompanion.lua";

struct WoWInstallation {
    std::string Path;            // as built from the candidate list
    bool HasAddon = false;       // some account folder holds the data file
    int64_t CharacterCount = 0;  // characters in those files (unreadable files count 0)
    int64_t AccountCount = 0;    // account folders holding the data file

    bool operator==(const WoWInstallation&) const = default;
};

}  // namespace velmora::discovery
