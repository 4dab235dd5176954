/*
 * Takes apart the encoded texts of a request (paths, form or query fields, Cookie headers) and
 * formats time stamps. The path and form readers split on the raw separators first and decode each
 * piece afterwards, so an encoded separator stays data. Cookie values are only trimmed, not
 * decoded. The loops consume a string_view from the front, while the results own their text.
 */
#include "cloudservice/http/web.hpp"

#include <fmt/format.h>

#include "core/calendar.hpp"

namespace velmora::cloudservice {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Digits give 0 to 15, so -1 cannot be mistaken for one; percentDecode tests for it before it
    // does any arithmetic.
    return -1;
}

std::string_view trimSpaces(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

std::string percentDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+' && plusIsSpace) {
            out.push_back(' ');
        } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
                   hexValue(text[i + 2]) >= 0) {
            // "%41" gives 4 * 16 + 1 = 65, the letter A. The result is not scanned again, so
            // "%2541" becomes "%41" and no more.
            out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::vector<std::string> pathSegments(std::string_view path) {
    std::vector<std::string> out;
    while (!path.empty()) {
        if (path.front() == '/') {
            // Leading, doubled and trailing slashes leave no empty segment: "/a%2Fb//c/" gives
            // "a/b" and "c".
            path.remove_prefix(1);
            continue;
        }
        const auto slash = path.find('/');
        out.push_back(percentDecode(path.substr(0, slash), false));
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash);
    }
    return out;
}

std::map<std::string, std::string> formFields(std::string_view text) {
    std::map<std::string, std::string> out;
    while (!text.empty()) {
        const auto amp = text.find('&');
        const std::string_view pair = text.substr(0, amp);
        text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
        if (pair.empty()) continue;
        const auto equals = pair.find('=');
        // Without an equals sign the whole pair is the key and its value is empty.
        std::string key = percentDecode(pair.substr(0, equals), true);
        std::string value =
            equals == std::string_view::npos ? std::string() : percentDecode(pair.substr(equals + 1), true);
        // emplace leaves a key that is already there alone, so "a=1&a=2" keeps "1".
        out.emplace(std::move(key), std::move(value));
    }
    return out;
}

std::optional<std::string> cookie(std::string_view header, std::string_view name) {
    while (!header.empty()) {
        const auto semicolon = header.find(';');
        const std::string_view pair = trimSpaces(header.substr(0, semicolon));
        header = semicolon == std::string_view::npos ? std::string_view() : header.substr(semicolon + 1);
        // Only the first equals sign divides, so a value may contain more of them, as padded
        // Base64 does.
        const auto equals = pair.find('=');
        if (equals == std::string_view::npos) continue;
        if (trimSpaces(pair.substr(0, equals)) == name)
            return std::string(trimSpaces(pair.substr(equals + 1)));
    }
    return std::nullopt;
}

std::string isoTime(int64_t unixSeconds) {
    // Negative times give the empty text too.
    if (unixSeconds <= 0) return {};
    const auto utc = calendar::utcDateTime(unixSeconds);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", utc.year, utc.month, utc.day, utc.hour, utc.minute,
                       utc.second);
}

}  // namespace velmora::cloudservice
