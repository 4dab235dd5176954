#pragma once
// Reading the bodies the program sends, strictly: a value of the wrong type,
// a missing required key, a text that is too long or an unknown faction
// refuses the whole request, so nothing is ever stored half. The records are
// the program's own wire records.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "cloud/wire.hpp"
#include "cloudservice/reply.hpp"

namespace velmora::cloudservice {

struct InputLimits {
    size_t maxItems = 50'000;    // items of one price sync
    size_t maxCharacters = 200;  // characters of one character sync
    size_t maxLogText = 65'536;  // bytes of a logged question or answer
};

// Parses a body into JSON; deeply nested or malformed bodies are refused.
Checked<nlohmann::json> parseBody(std::string_view body);

Checked<std::string> readDeviceID(const nlohmann::json& body);
Checked<cloud::PriceSyncRequest> readPriceSync(const nlohmann::json& body, const InputLimits& limits);
Checked<std::vector<cloud::CharacterSyncRequest>> readCharacterSync(const nlohmann::json& body,
                                                                    const InputLimits& limits);
Checked<cloud::QueryLogRequest> readQueryLog(const nlohmann::json& body, const InputLimits& limits);

// A realm name as markets key it: trimmed, 1 to 64 bytes of UTF-8 without
// control characters.
Checked<std::string> checkRealm(std::string_view realm);
// "Alliance", "Horde" or "Neutral" in any letter case, answered in that form.
Checked<std::string> checkFaction(std::string_view faction);
// A device identifier: 1 to 64 letters, digits and hyphens.
bool validDeviceID(std::string_view id);
// A program's sign-in state: empty (an older program sends none) or up to 128
// letters, digits, hyphens and underscores.
bool validClientState(std::string_view state);

}  // namespace velmora::cloudservice
