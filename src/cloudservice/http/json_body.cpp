/*
 * Turns a request body into JSON and reads typed values out of it, handing back either the value
 * or a Refusal with status 400. A caller parses the body first, then reads each key with the field
 * functions. What they refuse is worded by `invalid`, and a caller walking a list passes that
 * refusal through `within` to say which element was at fault.
 */
#include "cloudservice/http/json_body.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/text.hpp"

namespace velmora::cloudservice {

using nlohmann::json;

namespace {

constexpr int kMaxDepth = 32;

// A fraction such as 1.0 is no integer here. `max` must not be negative, since the unsigned
// comparison below would turn it into a huge bound.
Checked<int64_t> integerValue(const json& value, std::string_view key, int64_t min, int64_t max) {
    if (!value.is_number_integer())
        return invalid(key, fmt::format("expected an integer, got {}", value.type_name()));
    int64_t number = 0;
    if (value.is_number_unsigned()) {
        // Compared before the cast: 18446744073709551615 would become -1 as an int64_t and could
        // pass a range that allows negative numbers.
        if (value.get<uint64_t>() > static_cast<uint64_t>(max)) return invalid(key, "out of range");
        number = static_cast<int64_t>(value.get<uint64_t>());
    } else {
        number = value.get<int64_t>();
    }
    if (number < min || number > max) return invalid(key, "out of range");
    return number;
}

}  // namespace

Checked<json> parseBody(std::string_view body) {
    // nlohmann parses without recursion, but a value nested thousands deep
    // still costs a destructor recursion per level: refuse it before parsing.
    int depth = 0;
    // Brackets inside strings are text and do not nest, so the scan follows quotes and
    // backslashes: in "a\"[" the escaped quote does not end the string, and the bracket is not
    // counted.
    bool inString = false;
    bool escaped = false;
    for (char c : body) {
        if (inString) {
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
            // The 33rd bracket open at once is refused. Surplus closing brackets take the depth
            // below zero, but such a body is malformed and fails in the parser.
            if (++depth > kMaxDepth) return refuse(400, "invalid JSON: nested too deeply");
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    // The `false` turns exceptions off: malformed input comes back as a discarded value, tested
    // next.
    json parsed = json::parse(body, nullptr, false);
    if (parsed.is_discarded()) return refuse(400, "invalid JSON");
    return parsed;
}

std::unexpected<Refusal> invalid(std::string_view key, std::string_view what) {
    return refuse(400, fmt::format("invalid request: \"{}\": {}", key, what));
}

// Relies on the exact opening words `invalid` writes: with "items" and 3, the key "price" becomes
// "items[3].price". Applied again for an outer list, it puts that list in front. Other messages
// pass unchanged, and the status is kept.
std::unexpected<Refusal> within(std::string_view list, size_t index, const Refusal& refusal) {
    std::string message = refusal.message;
    const std::string prefix = "invalid request: \"";
    if (message.starts_with(prefix)) {
        message.insert(prefix.size(), fmt::format("{}[{}].", list, index));
    }
    return refuse(refusal.status, std::move(message));
}

bool hasControl(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        // Without the cast, the bytes of non-ASCII UTF-8 would be negative where char is signed,
        // and count as control characters.
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7f;
    });
}

// nlohmann accepts only valid UTF-8, so texts read from a body need no
// further check of their encoding.
Checked<std::string> textField(const json& object, std::string_view key, bool required, size_t maxBytes,
                               bool allowControl) {
    // `find` gives end() on a value that is not an object, so that reads as a missing key too.
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        if (required) return invalid(key, "missing");
        return std::string();
    }
    if (!it->is_string()) return invalid(key, fmt::format("expected a string, got {}", it->type_name()));
    std::string value = it->get<std::string>();
    if (value.size() > maxBytes) return invalid(key, fmt::format("longer than {} bytes", maxBytes));
    if (allowControl) {
        std::erase(value, '\0');
    } else if (hasControl(value)) {
        return invalid(key, "contains control characters");
    }
    // Trimming serves the test only: the text is returned with its outer spaces. This comes after
    // NULs are dropped, so a required text of nothing else is refused as empty.
    if (required && text::trim(value).empty()) return invalid(key, "empty");
    return value;
}

// An absent optional key gives 0 without a range check, even when `min` is above 0, so callers
// cannot tell it from a 0 that was sent.
Checked<int64_t> integerField(const json& object, std::string_view key, bool required, int64_t min,
                              int64_t max) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        if (required) return invalid(key, "missing");
        return 0;
    }
    return integerValue(*it, key, min, max);
}

Checked<bool> boolField(const json& object, std::string_view key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return false;
    if (!it->is_boolean()) return invalid(key, fmt::format("expected a boolean, got {}", it->type_name()));
    return it->get<bool>();
}

}  // namespace velmora::cloudservice
