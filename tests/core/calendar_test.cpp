// UTC calendar arithmetic, checked against known dates and against the C
// library's gmtime_r and timegm over a wide sweep.

#include <ctime>
#include <limits>

#include <gtest/gtest.h>

#include "core/calendar.hpp"

namespace velmora::calendar {
namespace {

bool operator==(const DateTime& a, const DateTime& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
           a.second == b.second;
}

TEST(Calendar, ReadingsOfKnownInstants) {
    struct Case {
        int64_t seconds;
        DateTime utc;
    };
    const Case cases[] = {
        {0, {1970, 1, 1, 0, 0, 0}},
        {-1, {1969, 12, 31, 23, 59, 59}},
        {-86400, {1969, 12, 31, 0, 0, 0}},
        {951'782'400, {2000, 2, 29, 0, 0, 0}},
        {1'700'000'000, {2023, 11, 14, 22, 13, 20}},
        {1'709'251'199, {2024, 2, 29, 23, 59, 59}},
        {253'402'300'799, {9999, 12, 31, 23, 59, 59}},
        {-62'135'596'800, {1, 1, 1, 0, 0, 0}},
        {-62'167'219'200, {0, 1, 1, 0, 0, 0}},
        {-62'198'755'200, {-1, 1, 1, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(utcDateTime(c.seconds) == c.utc) << c.seconds;
        EXPECT_EQ(unixSecondsOf(c.utc), c.seconds) << c.seconds;
    }
}

TEST(Calendar, AgreesWithTheCLibraryAcrossCenturies) {
    // A step that is not a whole number of days or hours visits every time of
    // day, both sides of 1970, and the century and leap-year rules.
    constexpr int64_t kStep = 7 * 86400 + 3 * 3600 + 17 * 60 + 11;
    for (int64_t t = -5'000'000'000; t < 9'000'000'000; t += kStep) {
        const auto seconds = static_cast<std::time_t>(t);
        std::tm expected{};
        ASSERT_NE(gmtime_r(&seconds, &expected), nullptr);
        const DateTime got = utcDateTime(t);
        ASSERT_EQ(got.year, expected.tm_year + 1900) << t;
        ASSERT_EQ(got.month, expected.tm_mon + 1) << t;
        ASSERT_EQ(got.day, expected.tm_mday) << t;
        ASSERT_EQ(got.hour, expected.tm_hour) << t;
        ASSERT_EQ(got.minute, expected.tm_min) << t;
        ASSERT_EQ(got.second, expected.tm_sec) << t;
        ASSERT_EQ(unixSecondsOf(got), static_cast<int64_t>(timegm(&expected))) << t;
    }
}

TEST(Calendar, FieldsPastTheirRangeCarryLikeTimegm) {
    struct Case {
        DateTime utc;
    };
    const Case cases[] = {
        {{2025, 2, 31, 0, 0, 0}}, {{2024, 2, 30, 12, 0, 0}}, {{2023, 12, 31, 23, 59, 60}},
        {{2025, 4, 31, 25, 61, 61}}, {{2000, 1, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        std::tm tm{};
        tm.tm_year = static_cast<int>(c.utc.year - 1900);
        tm.tm_mon = c.utc.month - 1;
        tm.tm_mday = c.utc.day;
        tm.tm_hour = c.utc.hour;
        tm.tm_min = c.utc.minute;
        tm.tm_sec = c.utc.second;
        EXPECT_EQ(unixSecondsOf(c.utc), static_cast<int64_t>(timegm(&tm))) << c.utc.year << "-" << c.utc.month;
    }
}

TEST(Calendar, ExtremeInstantsDoNotOverflow) {
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    for (int64_t t : {kMin, kMin + 1, kMax, kMax - 1}) {
        const DateTime utc = utcDateTime(t);
        EXPECT_GE(utc.month, 1);
        EXPECT_LE(utc.month, 12);
        EXPECT_GE(utc.day, 1);
        EXPECT_LE(utc.day, 31);
        EXPECT_GE(utc.second, 0);
        EXPECT_LE(utc.second, 59);
    }
}

TEST(Calendar, OnlyStrictIsoDatesHaveAMidnight) {
    struct Case {
        const char* text;
        std::optional<int64_t> seconds;
    };
    const Case cases[] = {
        {"2000-02-29", 951'782'400},       {"0000-03-01", -62'162'035'200}, {"9999-12-31", 253'402'214'400},
        {"1969-12-31", -86'400},           {"1900-02-29", std::nullopt},    {"2023-11-31", std::nullopt},
        {"2023-06-00", std::nullopt},      {"+025-06-10", std::nullopt},    {"2023-06-1x", std::nullopt},
        {"2023-06-10T00", std::nullopt},   {"2023_06_10", std::nullopt},    {"0", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(midnightOfIsoDate(c.text), c.seconds) << c.text;
}

}  // namespace
}  // namespace velmora::calendar
