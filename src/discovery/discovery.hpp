#pragma once
// Finding game installations and the addon's per-account data files.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "discovery/candidates.hpp"
#include "discovery/installation.hpp"
#include "model/account.hpp"

namespace velmora::discovery {

struct AddonCheck {
    bool hasAddon = false;
    int64_t accountCount = 0;
    int64_t characterCount = 0;
};

// Counts the account folders of WTF/Account holding the data file, and the
// characters in those files (a file that fails to read adds none).
AddonCheck checkInstallationForAddon(const std::filesystem::path& installation);

// Every candidate that has a "WTF" entry, once per absolute path, with its
// counts. Never fails: what cannot be read is left out.
std::vector<WoWInstallation> DetectAllWoWInstallations(const std::vector<std::filesystem::path>& candidates);

// `storedPath` when it has a "WTF" entry; else the first installation with the
// addon, else the first one found, else "".
std::string DetectWoWPath(std::string_view storedPath, const SearchRoots& roots);

bool hasWTF(const std::filesystem::path& installation);

// {wowPath}/WTF/Account/{account}/SavedVariables/VelmoraCompanion.lua of every
// account folder that has it, sorted by account folder name (byte order).
Result<std::vector<std::filesystem::path>> findAllSavedVariablesFiles(std::string_view wowPath);

// The account folder names of those files, in the same order.
Result<std::vector<std::string>> GetDetectedAccounts(std::string_view wowPath);

// Whether {wowPath}/Interface/AddOns/VelmoraCompanion/VelmoraCompanion.toc exists.
bool IsAddonInstalled(std::string_view wowPath);

// Reads each data file, in parallel; the answers keep the files' order.
std::vector<Result<model::AccountData>> readDataFiles(const std::vector<std::filesystem::path>& files);

}  // namespace velmora::discovery
