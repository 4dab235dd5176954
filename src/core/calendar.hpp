#pragma once
// UTC calendar arithmetic on the proleptic Gregorian calendar. Plain
// arithmetic: no time zone, no C library, any year.

#include <cstdint>
#include <optional>
#include <string_view>

namespace velmora::calendar {

struct DateTime {
    int64_t year = 1970;
    int month = 1;  // 1 to 12
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Days since 1970-01-01 (H. Hinnant's algorithm). `month` is 1 to 12; a day
// past the month's end carries into the next month.
int64_t daysFromCivil(int64_t year, int64_t month, int64_t day);

// The UTC reading of a Unix second.
DateTime utcDateTime(int64_t unixSeconds);

// The Unix second of a UTC reading. `month` is 1 to 12; the other fields carry
// over past their range (second 60 is the next minute's first).
int64_t unixSecondsOf(const DateTime& utc);

// Midnight UTC of a strict "YYYY-MM-DD" date (two-digit month and day, a day
// that exists); nothing for any other text.
std::optional<int64_t> midnightOfIsoDate(std::string_view text);

}  // namespace velmora::calendar
