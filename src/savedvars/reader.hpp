#pragma once
// Reads the addon's SavedVariables file (VelmoraCompanion.lua) into an
// account model by running it in a sandboxed Lua 5.1 interpreter.

#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "model/account.hpp"
#include "savedvars/limits.hpp"

namespace velmora::savedvars {

// Reads, checks, evaluates and converts one file. Each call uses its own
// interpreter, so calls may run at the same time; nothing is cached.
Result<model::AccountData> ParseSavedVariables(const std::filesystem::path& path);
Result<model::AccountData> ParseSavedVariables(const std::filesystem::path& path, const ReaderLimits& limits);

// The file's bytes; fails with the cause only ("open <path>: No such file or
// directory"), larger files than `maxBytes` are refused.
Result<std::string> readFileText(const std::filesystem::path& path, uint64_t maxBytes);

// The checks every reader makes before evaluating the text: empty file,
// missing "VelmoraDB"; logs a warning when the text does not end with "}".
Status checkSavedVariablesText(std::string_view text);

}  // namespace velmora::savedvars
