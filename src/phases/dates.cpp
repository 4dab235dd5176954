#include "phases/dates.hpp"

#include <chrono>
#include <ctime>

#include <fmt/format.h>

namespace velmora::phases {
namespace {

std::optional<int> digits(std::string_view text) {
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

std::optional<int64_t> parseDateUTC(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    auto year = digits(text.substr(0, 4));
    auto month = digits(text.substr(5, 2));
    auto day = digits(text.substr(8, 2));
    if (!year || !month || !day) return std::nullopt;
    std::chrono::year_month_day date{std::chrono::year{*year}, std::chrono::month{static_cast<unsigned>(*month)},
                                     std::chrono::day{static_cast<unsigned>(*day)}};
    if (!date.ok()) return std::nullopt;
    auto midnight = std::chrono::sys_days{date};
    return std::chrono::duration_cast<std::chrono::seconds>(midnight.time_since_epoch()).count();
}

std::string rfc3339Local(int64_t unixSeconds) {
    std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
    long offset = local.tm_gmtoff;
    if (offset == 0) return fmt::format("{}Z", stamp);
    char sign = offset < 0 ? '-' : '+';
    if (offset < 0) offset = -offset;
    return fmt::format("{}{}{:02}:{:02}", stamp, sign, offset / 3600, (offset / 60) % 60);
}

int64_t wholeDaysUntil(int64_t now, int64_t target) {
    int64_t seconds = target - now;
    if (seconds <= 0) return 0;
    return seconds / 86400;
}

}  // namespace velmora::phases
