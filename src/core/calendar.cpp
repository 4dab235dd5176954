/*
 * Converts between calendar dates and Unix seconds with integer arithmetic alone. Both directions
 * count years from 1 March, so that the leap day comes last, and work in eras of 400 years, which
 * have 146097 days each. daysFromCivil is the base of unixSecondsOf and midnightOfIsoDate, while
 * utcDateTime goes the opposite way.
 */
#include "core/calendar.hpp"

namespace velmora::calendar {
namespace {

constexpr int64_t kSecondsPerDay = 86400;

bool isLeapYear(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int64_t daysInMonth(int64_t year, int64_t month) {
    static constexpr int64_t days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

std::optional<int64_t> digits(std::string_view text) {
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

int64_t daysFromCivil(int64_t year, int64_t month, int64_t day) {
    year -= month <= 2 ? 1 : 0;
    // Rounds down for negative years too: year -1 gives era -1 and yearOfEra 399.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    // Days since 1 March: 1 April gives (153 * 1 + 2) / 5 + 1 - 1 = 31.
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

DateTime utcDateTime(int64_t unixSeconds) {
    // Rounded down, so instants before 1970 fall on the day they belong to.
    int64_t days = unixSeconds / kSecondsPerDay;
    int64_t secondOfDay = unixSeconds % kSecondsPerDay;
    // Second -1 becomes second 86399 of day -1, which is 1969-12-31 23:59:59.
    if (secondOfDay < 0) {
        secondOfDay += kSecondsPerDay;
        --days;
    }

    const int64_t shifted = days + 719468;  // days since 0000-03-01
    const int64_t era = (shifted >= 0 ? shifted : shifted - 146096) / 146097;
    const int64_t dayOfEra = shifted - era * 146097;
    // The corrections take out the leap days before dividing: the era's last day, 146096, gives
    // 145999 / 365 = 399, where 146096 / 365 would give 400.
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;

    DateTime utc;
    utc.day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    utc.month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    utc.year = yearOfEra + era * 400 + (utc.month <= 2 ? 1 : 0);
    utc.hour = static_cast<int>(secondOfDay / 3600);
    utc.minute = static_cast<int>(secondOfDay / 60 % 60);
    utc.second = static_cast<int>(secondOfDay % 60);
    return utc;
}

int64_t unixSecondsOf(const DateTime& utc) {
    return daysFromCivil(utc.year, utc.month, utc.day) * kSecondsPerDay + int64_t{utc.hour} * 3600 +
           int64_t{utc.minute} * 60 + utc.second;
}

std::optional<int64_t> midnightOfIsoDate(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    auto year = digits(text.substr(0, 4));
    auto month = digits(text.substr(5, 2));
    auto day = digits(text.substr(8, 2));
    if (!year || !month || !day) return std::nullopt;
    // The month is checked first, since daysInMonth uses it as an array index.
    if (*month < 1 || *month > 12 || *day < 1 || *day > daysInMonth(*year, *month)) return std::nullopt;
    return daysFromCivil(*year, *month, *day) * kSecondsPerDay;
}

}  // namespace velmora::calendar
