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

// Local date and time of Unix seconds as "YYYY-MM-DD HH:MM:SS".
std::string localDateTime(int64_t unixSeconds);

}  // namespace velmora::text
