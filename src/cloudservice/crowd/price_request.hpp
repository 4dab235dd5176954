#pragma once
// A price sync as the program sends it (one auction scan of a realm and
// faction), read strictly (see http/json_body.hpp), and the realm and faction
// names markets are keyed by.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "cloud/wire/records.hpp"
#include "cloudservice/http/json_body.hpp"
#include "cloudservice/http/reply.hpp"

namespace velmora::cloudservice {

Checked<cloud::PriceSyncRequest> readPriceSync(const nlohmann::json& body, const InputLimits& limits);

// A realm name as markets key it: trimmed, 1 to 64 bytes of UTF-8 without
// control characters.
Checked<std::string> checkRealm(std::string_view realm);
// "Alliance", "Horde" or "Neutral" in any letter case, answered in that form.
Checked<std::string> checkFaction(std::string_view faction);

}  // namespace velmora::cloudservice
