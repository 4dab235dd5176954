#pragma once
// JSON forms of the phase records: the file form of Config and the answers
// handed to the user interface.

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/result.hpp"
#include "phases/phase.hpp"

namespace velmora::phases {

// Keys in record order; "startDate", "marketNotes" and "nextPhaseETA" of
// Config are left out when empty. Info always has all four keys, null for
// missing phases and days.
void to_json(nlohmann::json& j, const Phase& phase);
void to_json(nlohmann::ordered_json& j, const Phase& phase);
void to_json(nlohmann::json& j, const Config& config);
void to_json(nlohmann::ordered_json& j, const Config& config);
void to_json(nlohmann::json& j, const Info& info);
void to_json(nlohmann::ordered_json& j, const Info& info);

// The file form: two-space indentation, no trailing newline.
std::string serialiseConfig(const Config& config);

// Reads a file's text. Missing keys and nulls give empty values and unknown
// keys are ignored; a value of the wrong type fails the whole parse.
Result<Config> parseConfig(std::string_view text);

}  // namespace velmora::phases
