/*
 * Checks what clients send and reads it into typed sync and log requests. parseBody comes first
 * and bounds the nesting; the read functions then take fields from the parsed value through
 * textField, integerField and boolField. They stop at the first refusal, so a request is accepted
 * whole or not at all, and fields they do not ask for are ignored. A malformed value is answered
 * 400 and a list with too many elements 413, with the element's position added by within. Nothing
 * here keeps state between calls.
 */
#include "cloudservice/requests.hpp"

#include <algorithm>
#include <cctype>
#include <limits>

#include <fmt/format.h>

#include "core/text.hpp"

namespace velmora::cloudservice {

using nlohmann::json;

namespace {

constexpr int kMaxDepth = 32;
constexpr size_t kMaxNameBytes = 64;
constexpr size_t kMaxItemName = 200;
// Copper: far above the gold cap of the game, far below overflow.
constexpr int64_t kMaxMoney = 1'000'000'000'000;
constexpr int64_t kMaxItemID = std::numeric_limits<int32_t>::max();

// within looks for this exact opening, up to the first quote, to insert a list position; a new
// wording here must be repeated there.
std::unexpected<Refusal> invalid(std::string_view key, std::string_view what) {
    return refuse(400, fmt::format("invalid request: \"{}\": {}", key, what));
}

// Tabs and line breaks count as well. The cast keeps UTF-8 bytes from 0x80 up out of the test,
// where negative chars would fall below 0x20.
bool hasControl(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7f;
    });
}

// nlohmann accepts only valid UTF-8, so texts read from a body need no
// further check of their encoding.
Checked<std::string> textField(const json& object, std::string_view key, bool required, size_t maxBytes,
                               bool allowControl = false) {
    auto it = object.find(key);
    // Null counts as absent. An optional text that is absent reads as an empty string, so callers
    // cannot tell the two apart.
    if (it == object.end() || it->is_null()) {
        if (required) return invalid(key, "missing");
        return std::string();
    }
    if (!it->is_string()) return invalid(key, fmt::format("expected a string, got {}", it->type_name()));
    std::string value = it->get<std::string>();
    // Counted in bytes: 33 letters of two bytes each make 66 and exceed a limit of 64.
    if (value.size() > maxBytes) return invalid(key, fmt::format("longer than {} bytes", maxBytes));
    if (allowControl) {
        // Free text keeps its line breaks but loses NUL bytes. This comes before the test for
        // emptiness, so a required text of nothing but NULs is refused.
        std::erase(value, '\0');
    } else if (hasControl(value)) {
        return invalid(key, "contains control characters");
    }
    // Trimmed for the test only; the value goes back with its outer blanks, and callers that mind
    // them trim it themselves.
    if (required && text::trim(value).empty()) return invalid(key, "empty");
    return value;
}

// nlohmann stores parsed whole numbers as unsigned, or as signed when negative, hence the two
// paths. 5.0 is a float and refused. `max` must not be negative, because the cast to unsigned
// would make it huge.
Checked<int64_t> integerValue(const json& value, std::string_view key, int64_t min, int64_t max) {
    if (!value.is_number_integer())
        return invalid(key, fmt::format("expected an integer, got {}", value.type_name()));
    int64_t number = 0;
    if (value.is_number_unsigned()) {
        // Compared before the conversion, as 18446744073709551615 would otherwise turn into -1.
        if (value.get<uint64_t>() > static_cast<uint64_t>(max)) return invalid(key, "out of range");
        number = static_cast<int64_t>(value.get<uint64_t>());
    } else {
        number = value.get<int64_t>();
    }
    if (number < min || number > max) return invalid(key, "out of range");
    return number;
}

Checked<int64_t> integerField(const json& object, std::string_view key, bool required, int64_t min,
                              int64_t max) {
    auto it = object.find(key);
    // An absent optional number is 0 whatever `min` says; only values that were sent are held to
    // the range.
    if (it == object.end() || it->is_null()) {
        if (required) return invalid(key, "missing");
        return 0;
    }
    return integerValue(*it, key, min, max);
}

// Strict about the type: 1 and "true" are refused, while absent and null read as false.
Checked<bool> boolField(const json& object, std::string_view key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return false;
    if (!it->is_boolean()) return invalid(key, fmt::format("expected a boolean, got {}", it->type_name()));
    return it->get<bool>();
}

// Adds the position of a list element to the key of a refusal.
std::unexpected<Refusal> within(std::string_view list, size_t index, const Refusal& refusal) {
    std::string message = refusal.message;
    const std::string prefix = "invalid request: \"";
    // Turns "price" into "items[3].price", counting from 0. A message with another opening passes
    // unchanged.
    if (message.starts_with(prefix)) {
        message.insert(prefix.size(), fmt::format("{}[{}].", list, index));
    }
    return refuse(refusal.status, std::move(message));
}

}  // namespace

Checked<json> parseBody(std::string_view body) {
    // nlohmann parses without recursion, but a value nested thousands deep
    // still costs a destructor recursion per level: refuse it before parsing.
    int depth = 0;
    // Brackets inside strings are text and must not count as depth, so the scan follows where
    // strings begin and end.
    bool inString = false;
    bool escaped = false;
    for (char c : body) {
        if (inString) {
            // The character after a backslash is passed over: an escaped quote does not end the
            // string, and an escaped backslash does not escape the quote behind it.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // 32 levels pass; the 33rd bracket open at once is refused.
            if (++depth > kMaxDepth) return refuse(400, "invalid JSON: nested too deeply");
        } else if (c == ']' || c == '}') {
            // Stray closing brackets can take this below zero, but such text is not valid JSON and
            // fails in the parse.
            --depth;
        }
    }
    json parsed = json::parse(body, nullptr, false);
    if (parsed.is_discarded()) return refuse(400, "invalid JSON");
    return parsed;
}

// Takes raw text, which unlike a parsed body comes with no promise about its encoding, so UTF-8 is
// tested here. The 64 bytes are counted after trimming.
Checked<std::string> checkRealm(std::string_view realm) {
    const std::string trimmed(text::trim(realm));
    if (trimmed.empty()) return refuse(400, "invalid request: \"realm\": empty");
    if (trimmed.size() > kMaxNameBytes)
        return refuse(400, "invalid request: \"realm\": longer than 64 bytes");
    if (text::validUtf8(trimmed) != trimmed) return refuse(400, "invalid request: \"realm\": not UTF-8");
    if (hasControl(trimmed)) return refuse(400, "invalid request: \"realm\": contains control characters");
    return trimmed;
}

// Accepts any ASCII casing and outer blanks but gives back one spelling, so " HORDE " becomes
// "Horde" and results can be compared as plain text.
Checked<std::string> checkFaction(std::string_view faction) {
    const std::string lower = text::asciiLower(text::trim(faction));
    if (lower == "alliance") return std::string("Alliance");
    if (lower == "horde") return std::string("Horde");
    if (lower == "neutral") return std::string("Neutral");
    return refuse(400, "unknown faction: use Alliance, Horde or Neutral");
}

bool validDeviceID(std::string_view id) {
    if (id.empty() || id.size() > 64) return false;
    // isalnum is undefined for negative chars, hence the cast.
    return std::all_of(id.begin(), id.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; });
}

// Unlike a device id, a state may be empty: all_of over nothing is true.
bool validClientState(std::string_view state) {
    if (state.size() > 128) return false;
    return std::all_of(state.begin(), state.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
    });
}

Checked<std::string> readDeviceID(const json& body) {
    if (!body.is_object()) return refuse(400, "invalid request: expected an object");
    // Not trimmed, so a blank at either end fails the character test below.
    auto id = textField(body, "device_id", true, 64);
    if (!id) return std::unexpected(id.error());
    if (!validDeviceID(*id)) return invalid("device_id", "expected letters, digits and hyphens");
    return id;
}

Checked<cloud::PriceSyncRequest> readPriceSync(const json& body, const InputLimits& limits) {
    if (!body.is_object()) return refuse(400, "invalid request: expected an object");
    cloud::PriceSyncRequest out;
    // textField settles presence and type, then checkRealm trims. This first limit of 64 bytes
    // still counts the outer blanks.
    auto realm = textField(body, "realm", true, kMaxNameBytes);
    if (!realm) return std::unexpected(realm.error());
    auto checkedRealm = checkRealm(*realm);
    if (!checkedRealm) return std::unexpected(checkedRealm.error());
    out.Realm = std::move(*checkedRealm);
    auto faction = textField(body, "faction", true, kMaxNameBytes);
    if (!faction) return std::unexpected(faction.error());
    auto checkedFaction = checkFaction(*faction);
    if (!checkedFaction) return std::unexpected(checkedFaction.error());
    out.Faction = std::move(*checkedFaction);
    // A scan time that was not sent becomes 0, the same as one sent as 0.
    auto scanTime = integerField(body, "scanTime", false, 0, std::numeric_limits<int64_t>::max());
    if (!scanTime) return std::unexpected(scanTime.error());
    out.ScanTime = *scanTime;

    auto items = body.find("items");
    // The list must be there but may be empty, which gives a request without items.
    if (items == body.end() || !items->is_array()) return invalid("items", "expected an array");
    // Checked before the reserve, so the memory set aside is bounded by maxItems.
    if (items->size() > limits.maxItems) {
        return refuse(413, fmt::format("too many items: at most {} per sync", limits.maxItems));
    }
    out.Items.reserve(items->size());
    for (size_t i = 0; i < items->size(); ++i) {
        const json& element = (*items)[i];
        // The empty key gives within a place for the position, so the message names "items[3].".
        if (!element.is_object())
            return within("items", i, {400, "invalid request: \"\": expected an object"});
        cloud::PriceSyncItem item;
        // Required and at least 1, so the 0 that stands for an absent number can never pass as an
        // id.
        auto id = integerField(element, "itemId", true, 1, kMaxItemID);
        if (!id) return within("items", i, id.error());
        item.ItemID = *id;
        // 0 is a legal price, so a missing one has to be refused rather than read as 0.
        auto price = integerField(element, "price", true, 0, kMaxMoney);
        if (!price) return within("items", i, price.error());
        item.Price = *price;
        auto quantity = integerField(element, "quantity", false, 0, 1'000'000);
        if (!quantity) return within("items", i, quantity.error());
        item.Quantity = *quantity;
        auto name = textField(element, "name", false, kMaxItemName);
        if (!name) return within("items", i, name.error());
        item.Name = std::move(*name);
        out.Items.push_back(std::move(item));
    }
    return out;
}

Checked<std::vector<cloud::CharacterSyncRequest>> readCharacterSync(const json& body,
                                                                    const InputLimits& limits) {
    // The body itself is the list; "characters" in the refusals is only a label for it.
    if (!body.is_array()) return refuse(400, "invalid request: expected an array of characters");
    if (body.size() > limits.maxCharacters) {
        return refuse(413, fmt::format("too many characters: at most {} per sync", limits.maxCharacters));
    }
    std::vector<cloud::CharacterSyncRequest> out;
    out.reserve(body.size());
    for (size_t i = 0; i < body.size(); ++i) {
        const json& element = body[i];
        if (!element.is_object())
            return within("characters", i, {400, "invalid request: \"\": expected an object"});
        cloud::CharacterSyncRequest c;
        auto name = textField(element, "name", true, kMaxNameBytes);
        if (!name) return within("characters", i, name.error());
        // textField has already refused a name of blanks alone, so trimming cannot leave it empty.
        c.Name = std::string(text::trim(*name));
        auto realm = textField(element, "realm", true, kMaxNameBytes);
        if (!realm) return within("characters", i, realm.error());
        c.Realm = std::string(text::trim(*realm));
        // The pointers lead into this round's character. An absent text leaves its field empty,
        // and one that is sent is kept untrimmed.
        for (auto [key, target] : {std::pair{"faction", &c.Faction}, std::pair{"race", &c.Race},
                                   std::pair{"class", &c.ClassName}}) {
            auto value = textField(element, key, false, kMaxNameBytes);
            if (!value) return within("characters", i, value.error());
            *target = std::move(*value);
        }
        auto level = integerField(element, "level", false, 0, 255);
        if (!level) return within("characters", i, level.error());
        c.Level = *level;
        auto gold = integerField(element, "gold", false, 0, kMaxMoney);
        if (!gold) return within("characters", i, gold.error());
        c.Gold = *gold;
        auto isMain = boolField(element, "isMain");
        if (!isMain) return within("characters", i, isMain.error());
        c.IsMain = *isMain;
        // Absent, null and an empty object all leave the character without professions.
        if (auto professions = element.find("professions");
            professions != element.end() && !professions->is_null()) {
            if (!professions->is_object() || professions->size() > 32) {
                return within("characters", i, {400, "invalid request: \"professions\": expected an object"});
            }
            for (const auto& [profession, skill] : professions->items()) {
                // The profession's name is a key, which textField never sees, so its length and
                // characters are checked here by the same rules.
                if (profession.empty() || profession.size() > kMaxNameBytes || hasControl(profession) ||
                    !skill.is_object()) {
                    return within("characters", i, {400, "invalid request: \"professions\": invalid entry"});
                }
                cloud::ProfessionSkill value;
                // Both numbers are 0 when absent. A refusal names the character and the field, as
                // in "characters[2].skill", but not the profession.
                auto current = integerField(skill, "skill", false, 0, 1000);
                if (!current) return within("characters", i, current.error());
                auto max = integerField(skill, "maxSkill", false, 0, 1000);
                if (!max) return within("characters", i, max.error());
                value.Skill = *current;
                value.MaxSkill = *max;
                c.Professions.emplace(profession, value);
            }
        }
        out.push_back(std::move(c));
    }
    return out;
}

Checked<cloud::QueryLogRequest> readQueryLog(const json& body, const InputLimits& limits) {
    if (!body.is_object()) return refuse(400, "invalid request: expected an object");
    cloud::QueryLogRequest out;
    // Control characters are allowed because questions and answers run over several lines.
    // maxLogText bounds each of the two texts by itself, so together they may reach twice that.
    auto question = textField(body, "question", true, limits.maxLogText, true);
    if (!question) return std::unexpected(question.error());
    out.Question = std::move(*question);
    auto response = textField(body, "response", false, limits.maxLogText, true);
    if (!response) return std::unexpected(response.error());
    out.Response = std::move(*response);
    // Labels are optional and kept as sent, but must fit in 64 bytes and hold no control
    // characters.
    for (auto [key, target] : {std::pair{"provider", &out.Provider}, std::pair{"realm", &out.Realm},
                               std::pair{"faction", &out.Faction}}) {
        auto value = textField(body, key, false, kMaxNameBytes);
        if (!value) return std::unexpected(value.error());
        *target = std::move(*value);
    }
    auto conversation = textField(body, "conversationId", false, 128);
    if (!conversation) return std::unexpected(conversation.error());
    out.ConversationId = std::move(*conversation);
    auto gold = integerField(body, "totalGold", false, 0, kMaxMoney);
    if (!gold) return std::unexpected(gold.error());
    out.TotalGold = *gold;
    // The type is the only upper bound: integerValue refuses a larger number instead of letting it
    // wrap.
    auto time = integerField(body, "responseTimeMs", false, 0, std::numeric_limits<int64_t>::max());
    if (!time) return std::unexpected(time.error());
    out.ResponseTimeMs = *time;
    return out;
}

}  // namespace velmora::cloudservice
