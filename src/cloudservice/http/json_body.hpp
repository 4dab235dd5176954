#pragma once
// Reading the JSON bodies the program sends, strictly: a value of the wrong
// type, a missing required key or a text that is too long refuses the whole
// request, so nothing is ever stored half. Each area reads its own records
// with these.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "cloudservice/http/reply.hpp"

namespace velmora::cloudservice {

struct InputLimits {
    size_t maxItems = 50'000;    // items of one price sync
    size_t maxCharacters = 200;  // characters of one character sync
    size_t maxLogText = 65'536;  // bytes of a logged question or answer
};

// Names of realms, characters, factions and the like.
inline constexpr size_t kMaxNameBytes = 64;
// Copper: far above the gold cap of the game, far below overflow.
inline constexpr int64_t kMaxMoney = 1'000'000'000'000;

// Parses a body into JSON; deeply nested or malformed bodies are refused.
Checked<nlohmann::json> parseBody(std::string_view body);

// 'invalid request: "key": what'.
std::unexpected<Refusal> invalid(std::string_view key, std::string_view what);
// The refusal of a list's element, its key prefixed with the list and the
// position ("items[3].price").
std::unexpected<Refusal> within(std::string_view list, size_t index, const Refusal& refusal);

bool hasControl(std::string_view text);

// The value of `key` in `object`. A missing or null key is refused when
// required, else read as empty, 0 or false. Texts are at most `maxBytes`
// long and hold no control characters unless `allowControl` (NUL is then
// dropped).
Checked<std::string> textField(const nlohmann::json& object, std::string_view key, bool required,
                               size_t maxBytes, bool allowControl = false);
Checked<int64_t> integerField(const nlohmann::json& object, std::string_view key, bool required, int64_t min,
                              int64_t max);
Checked<bool> boolField(const nlohmann::json& object, std::string_view key);

}  // namespace velmora::cloudservice
