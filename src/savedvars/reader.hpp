#pragma once
// Reads the addon's SavedVariables file (VelmoraCompanion.lua) into an
// account model: the literal form the game writes without running anything,
// any other text in a sandboxed Lua 5.1 interpreter.

#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "model/account.hpp"
#include "savedvars/limits.hpp"

namespace velmora::savedvars {

// Reads, checks, evaluates and converts one file. Calls share nothing, so
// they may run at the same time; nothing is cached.
Result<model::AccountData> ParseSavedVariables(const std::filesystem::path& path);
Result<model::AccountData> ParseSavedVariables(const std::filesystem::path& path, const ReaderLimits& limits);

// The checks every reader makes before evaluating the text: empty file,
// missing "VelmoraDB"; logs a warning when the text does not end with "}".
Status checkSavedVariablesText(std::string_view text);

}  // namespace velmora::savedvars
