/*
 * Converts between Unix seconds and the system's local calendar time, in both directions.
 */
#include "platform/local_time.hpp"

namespace velmora::platform {

std::optional<LocalTime> localTime(int64_t unixSeconds) {
    const auto seconds = static_cast<std::time_t>(unixSeconds);
    LocalTime local;
    if (localtime_r(&seconds, &local.calendar) == nullptr) return std::nullopt;
    local.utcOffset = local.calendar.tm_gmtoff;
    return local;
}

std::optional<int64_t> instantOfLocalTime(std::tm calendar) {
    // A negative flag makes mktime work out for itself whether daylight saving time applies,
    // whatever the caller's value said.
    calendar.tm_isdst = -1;
    const std::time_t instant = std::mktime(&calendar);
    if (instant == static_cast<std::time_t>(-1)) return std::nullopt;
    return static_cast<int64_t>(instant);
}

}  // namespace velmora::platform
