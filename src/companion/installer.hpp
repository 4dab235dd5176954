#pragma once
// Putting the built-in add-on into a game installation's AddOns folder, and
// telling which version is there.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "page/embedded_files.hpp"

namespace velmora::companion {

struct AddonStatus {
    bool Installed = false;        // the add-on's .toc is in the game folder
    std::string InstalledVersion;  // its "## Version:", empty when it has none
    std::string BundledVersion;    // the version this program installs
    bool UpdateAvailable = false;  // the installed copy is older than the program's

    bool operator==(const AddonStatus&) const = default;
};

// {installation}/Interface/AddOns/VelmoraCompanion
std::filesystem::path addonFolder(const std::filesystem::path& installation);

// What is installed in `installation` (nothing when it is empty) against
// `bundledVersion`.
AddonStatus addonStatus(const std::filesystem::path& installation, std::string_view bundledVersion);

// Copies `files` into the add-on's folder of `installation`. They are written
// whole into a temporary folder beside it first; an older copy is replaced
// only once the new one is complete, so a failure at any step leaves the old
// copy (or none) and no half-written add-on the game would load. Answers
// `version`; fails in words when no folder is chosen or it is not writable.
Result<std::string> installAddon(const std::filesystem::path& installation, std::span<const EmbeddedFile> files,
                                 std::string_view version);

}  // namespace velmora::companion
