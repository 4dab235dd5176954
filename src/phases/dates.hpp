#pragma once
// Date and time texts of the phase file.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::phases {

// Unix seconds of midnight UTC of a strict YYYY-MM-DD date (two-digit month and
// day, a day that exists); nothing for any other text.
std::optional<int64_t> parseDateUTC(std::string_view text);

// RFC 3339 in local time with its offset, "Z" when local time is UTC.
std::string rfc3339Local(int64_t unixSeconds);

// Whole days from `now` until `target`, truncated toward zero, never negative.
int64_t wholeDaysUntil(int64_t now, int64_t target);

}  // namespace velmora::phases
