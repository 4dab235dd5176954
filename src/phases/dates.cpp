/*
 * Converts between Unix seconds and the date texts of the phase file.
 */
#include "phases/dates.hpp"

#include <ctime>

#include <fmt/format.h>

#include "core/calendar.hpp"
#include "platform/local_time.hpp"

namespace velmora::phases {

std::optional<int64_t> parseDateUTC(std::string_view text) { return calendar::midnightOfIsoDate(text); }

std::string rfc3339Local(int64_t unixSeconds) {
    const auto local = platform::localTime(unixSeconds).value_or(platform::LocalTime{});
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local.calendar);
    int64_t offset = local.utcOffset;
    if (offset == 0) return fmt::format("{}Z", stamp);
    char sign = offset < 0 ? '-' : '+';
    if (offset < 0) offset = -offset;
    // The sign is split off first so that both parts are positive: -12600 seconds gives "-03:30".
    return fmt::format("{}{}{:02}:{:02}", stamp, sign, offset / 3600, (offset / 60) % 60);
}

int64_t wholeDaysUntil(int64_t now, int64_t target) {
    int64_t seconds = target - now;
    if (seconds <= 0) return 0;
    // A started day does not count: 172799 seconds ahead is 1 day, 172800 is 2.
    return seconds / 86400;
}

}  // namespace velmora::phases
