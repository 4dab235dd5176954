#pragma once
// A question and its answer as the program logs them, read strictly (see
// http/json_body.hpp); line breaks are kept, NUL is dropped.

#include <nlohmann/json.hpp>

#include "cloud/wire/records.hpp"
#include "cloudservice/http/json_body.hpp"
#include "cloudservice/http/reply.hpp"

namespace velmora::cloudservice {

Checked<cloud::QueryLogRequest> readQueryLog(const nlohmann::json& body, const InputLimits& limits);

}  // namespace velmora::cloudservice
