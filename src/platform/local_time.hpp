#pragma once
// The process's local time zone (TZ, else the system's zone): the calendar
// reading of an instant and the instant of a calendar reading. Fields are
// those of std::tm, so std::strftime formats a reading as it is.

#include <cstdint>
#include <ctime>
#include <optional>

namespace velmora::platform {

struct LocalTime {
    std::tm calendar{};     // the local wall-clock reading
    int64_t utcOffset = 0;  // seconds east of UTC in effect at that instant
};

// Nothing when the instant is beyond what the system's calendar can hold.
std::optional<LocalTime> localTime(int64_t unixSeconds);

// The instant at which the local clock reads `calendar`. Fields out of their
// range carry over (day 0 is the last day of the month before), and the zone
// decides whether daylight saving time is in effect. Nothing when the system
// cannot represent the answer.
std::optional<int64_t> instantOfLocalTime(std::tm calendar);

}  // namespace velmora::platform
