/*
 * Pins down the date arithmetic behind the phase countdown: strict dates are parsed to UTC
 * seconds, timestamps are written with the local offset, and the gap between two instants is cut
 * to whole days.
 */
#include <gtest/gtest.h>

#include "phase_test_support.hpp"
#include "phases/dates.hpp"

namespace velmora::phases {
namespace {

TEST(PhaseDates, OnlyStrictCalendarDatesParse) {
    struct Case {
        const char* text;
        // Empty means refused. Zero can't stand for that, as it is the valid result for
        // 1970-01-01.
        std::optional<int64_t> seconds;
    };
    const Case cases[] = {
        {"2025-06-10", 1'749'513'600},
        {"1970-01-01", 0},
        {"2024-02-29", 1'709'164'800},
        {"2025-02-29", std::nullopt},
        {"2025-04-31", std::nullopt},
        {"2025-13-01", std::nullopt},
        {"2025-00-10", std::nullopt},
        {"2025-6-10", std::nullopt},
        {"year-3-1", std::nullopt},
        {"25-06-10", std::nullopt},
        {"2025-06-10 ", std::nullopt},
        {"2025/06/10", std::nullopt},
        {"2025-0a-10", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseDateUTC(c.text), c.seconds) << c.text;
}

TEST(PhaseDates, LocalTimestampCarriesItsOffset) {
    struct Case {
        const char* zone;
        const char* text;
    };
    // POSIX zone strings count hours west of UTC as positive, so EST5 prints -05:00, while
    // IST-5:30 moves 22:13:20 on to 03:43:20 the next day.
    const Case cases[] = {
        {"UTC0", "2023-11-14T22:13:20Z"},
        {"EST5", "2023-11-14T17:13:20-05:00"},
        {"IST-5:30", "2023-11-15T03:43:20+05:30"},
    };
    for (const auto& c : cases) {
        testing::ScopedTimeZone zone(c.zone);
        EXPECT_EQ(rfc3339Local(1'700'000'000), c.text) << c.zone;
    }
}

TEST(PhaseDates, WholeDaysTruncateAndNeverGoNegative) {
    // 47 hours 59 minutes is still one whole day.
    EXPECT_EQ(wholeDaysUntil(0, 47 * 3600 + 3540), 1);
    EXPECT_EQ(wholeDaysUntil(0, 23 * 3600), 0);
    EXPECT_EQ(wholeDaysUntil(0, 86400), 1);
    EXPECT_EQ(wholeDaysUntil(86400 * 5, 0), 0);
}

}  // namespace
}  // namespace velmora::phases
