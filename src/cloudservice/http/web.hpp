#pragma once
// The small text forms of the web: percent-encoding, query and form fields,
// cookies, HTML escaping, and the time stamps of answers.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/text.hpp"
#include "net/http_client.hpp"

namespace velmora::cloudservice {

// '%XX' decoded; with `plusIsSpace` (query and form values) '+' too. A broken
// escape stays as it is.
std::string percentDecode(std::string_view text, bool plusIsSpace);
// Every byte but letters, digits and - . _ ~ as %XX.
inline std::string percentEncode(std::string_view text) { return net::percentEncode(text, {}); }

// The path's segments, decoded one by one, so an encoded slash stays inside
// its segment.
std::vector<std::string> pathSegments(std::string_view path);

// key=value&… as sent by a query or an HTML form; the first value of a key.
std::map<std::string, std::string> formFields(std::string_view text);

// A cookie's value from a Cookie header; none when absent.
std::optional<std::string> cookie(std::string_view header, std::string_view name);

// & ' < > " as entities.
using text::htmlEscape;

// Unix seconds as "2024-05-01T12:00:00Z"; "" for 0.
std::string isoTime(int64_t unixSeconds);

}  // namespace velmora::cloudservice
