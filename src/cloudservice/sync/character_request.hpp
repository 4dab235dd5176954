#pragma once
// A character sync as the program sends it: a list of its characters, read
// strictly (see http/json_body.hpp).

#include <vector>

#include <nlohmann/json.hpp>

#include "cloud/wire/records.hpp"
#include "cloudservice/http/json_body.hpp"
#include "cloudservice/http/reply.hpp"

namespace velmora::cloudservice {

Checked<std::vector<cloud::CharacterSyncRequest>> readCharacterSync(const nlohmann::json& body,
                                                                    const InputLimits& limits);

}  // namespace velmora::cloudservice
