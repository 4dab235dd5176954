#pragma once
// Small text helpers shared by every subsystem.

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::text {

// A double-quoted text with backslashes, quotes and control characters escaped
// (the "%q" of log lines and messages).
std::string quote(std::string_view value);

// The text with invalid UTF-8 sequences replaced by U+FFFD.
std::string validUtf8(std::string_view value);

std::string_view trim(std::string_view value);

// Only A-Z become a-z, whatever the process's locale: a byte of a UTF-8
// sequence is never taken for a letter of a single-byte character set.
std::string asciiLower(std::string_view value);
// Equal, or `text` begins with `prefix`, when ASCII letters are compared without their case.
bool equalsIgnoringCase(std::string_view a, std::string_view b);
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix);

// & ' < > " as entities, for text inside an HTML page.
std::string htmlEscape(std::string_view text);

// Local date and time of Unix seconds as "YYYY-MM-DD HH:MM:SS".
std::string localDateTime(int64_t unixSeconds);

}  // namespace velmora::text
