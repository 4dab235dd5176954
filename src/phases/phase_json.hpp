#pragma once
// The file form of Config (the JSON answers are declared with the records).

#include <string>
#include <string_view>

#include "core/result.hpp"
#include "phases/phase.hpp"

namespace velmora::phases {

// The file form: two-space indentation, no trailing newline.
std::string serialiseConfig(const Config& config);

// Reads a file's text. Missing keys and nulls give empty values and unknown
// keys are ignored; a value of the wrong type fails the whole parse.
Result<Config> parseConfig(std::string_view text);

}  // namespace velmora::phases
