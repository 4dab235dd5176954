// Local calendar readings and their instants in fixed and seasonal zones.

#include <cstdlib>
#include <ctime>
#include <limits>

#include <gtest/gtest.h>

#include "platform/local_time.hpp"
#include "support/scoped_time_zone.hpp"

namespace velmora::platform {
namespace {

// Converts instants to local calendar readings and back under time zones given as POSIX strings,
// so the results do not depend on the machine's zone. The sign in such a string is reversed: CET-1
// lies one hour east of UTC. This zone changes on the last Sundays of March and October, which in
// 2024 are the 31st and the 27th. One table runs from instant to reading, one from reading to
// instant, and a loop over a year joins the two directions.
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

struct Reading {
    int year, month, day, hour, minute, second;
};

// tm counts years from 1900 and months from 0, so November 2023 becomes 123 and 10. Out-of-range
// days pass through unchanged, which InstantOfAReading relies on. tm_isdst stays 0 even for summer
// readings, so the conversion under test must work out summer time itself.
std::tm calendarOf(const Reading& r) {
    std::tm tm{};
    tm.tm_year = r.year - 1900;
    tm.tm_mon = r.month - 1;
    tm.tm_mday = r.day;
    tm.tm_hour = r.hour;
    tm.tm_min = r.minute;
    tm.tm_sec = r.second;
    return tm;
}

TEST(LocalTime, ReadingAndOffsetOfAnInstant) {
    struct Case {
        const char* zone;
        int64_t seconds;
        Reading local;
        // Seconds east of UTC, so EST5 gives -18000 although its string carries a positive 5.
        int64_t offset;
    };
    // One second after 01:59:59 on 31 March the clock reads 03:00:00 and the offset goes from 3600
    // to 7200; the hour between does not exist. The instant -1 shows that times before 1970 work
    // too.
    const Case cases[] = {
        {"UTC0", 1'700'000'000, {2023, 11, 14, 22, 13, 20}, 0},
        {"EST5", 1'700'000'000, {2023, 11, 14, 17, 13, 20}, -5 * 3600},
        {"IST-5:30", 1'700'000'000, {2023, 11, 15, 3, 43, 20}, 5 * 3600 + 1800},
        {kCentralEurope, 1'711'846'799, {2024, 3, 31, 1, 59, 59}, 3600},      // last second of winter time
        {kCentralEurope, 1'711'846'800, {2024, 3, 31, 3, 0, 0}, 7200},        // first of summer time
        {kCentralEurope, 1'729'990'800, {2024, 10, 27, 2, 0, 0}, 3600},       // back to winter time
        {kCentralEurope, -1, {1970, 1, 1, 0, 59, 59}, 3600},
    };
    for (const auto& c : cases) {
        velmora::testing::ScopedTimeZone zone(c.zone);
        auto local = localTime(c.seconds);
        ASSERT_TRUE(local.has_value()) << c.zone << " " << c.seconds;
        // Only the six fields a Reading sets are compared. The weekday, day of the year and summer
        // flag are left at zero by calendarOf and would not match a real conversion.
        const std::tm& got = local->calendar;
        const std::tm want = calendarOf(c.local);
        EXPECT_EQ(got.tm_year, want.tm_year) << c.zone << " " << c.seconds;
        EXPECT_EQ(got.tm_mon, want.tm_mon) << c.zone << " " << c.seconds;
        EXPECT_EQ(got.tm_mday, want.tm_mday) << c.zone << " " << c.seconds;
        EXPECT_EQ(got.tm_hour, want.tm_hour) << c.zone << " " << c.seconds;
        EXPECT_EQ(got.tm_min, want.tm_min) << c.zone << " " << c.seconds;
        EXPECT_EQ(got.tm_sec, want.tm_sec) << c.zone << " " << c.seconds;
        EXPECT_EQ(local->utcOffset, c.offset) << c.zone << " " << c.seconds;
    }
}

TEST(LocalTime, InstantOfAReading) {
    struct Case {
        const char* zone;
        Reading local;
        int64_t seconds;
    };
    // In the last case day -20 of April is 11 March. Noon there is 11:00 UTC, but noon on 10 April
    // is 10:00 UTC, so the distance is 30 days less one hour, hence the added 3600.
    const Case cases[] = {
        {"UTC0", {2023, 11, 14, 22, 13, 20}, 1'700'000'000},
        {"IST-5:30", {2023, 11, 15, 3, 43, 20}, 1'700'000'000},
        {kCentralEurope, {2024, 3, 31, 1, 59, 59}, 1'711'846'799},
        {kCentralEurope, {2024, 3, 31, 3, 0, 0}, 1'711'846'800},
        // Day 0 is the last day of the month before; 40 days carry into May.
        {kCentralEurope, {2024, 4, 0, 12, 0, 0}, 1'711'879'200},
        {kCentralEurope, {2024, 3, 41, 12, 0, 0}, 1'712'743'200},
        // A month back from 10 April noon, across the spring change.
        {kCentralEurope, {2024, 4, 10 - 30, 12, 0, 0}, 1'712'743'200 - 30 * 86400 + 3600},
    };
    for (const auto& c : cases) {
        velmora::testing::ScopedTimeZone zone(c.zone);
        EXPECT_EQ(instantOfLocalTime(calendarOf(c.local)), c.seconds) << c.zone << " " << c.local.day;
    }
}

TEST(LocalTime, ReadingsRoundTrip) {
    velmora::testing::ScopedTimeZone zone(kCentralEurope);
    // Every hour of a year with both changes, except the repeated autumn hour,
    // which either instant may answer.
    for (int64_t t = 1'704'067'200; t < 1'735'689'600; t += 3600) {
        auto local = localTime(t);
        ASSERT_TRUE(local.has_value()) << t;
        auto back = instantOfLocalTime(local->calendar);
        ASSERT_TRUE(back.has_value()) << t;
        // On 27 October both 1729987200 and 1729990800 read 02:00:00, so the way back may land
        // 3600 seconds to either side.
        EXPECT_TRUE(*back == t || std::abs(*back - t) == 3600) << t;
    }
}

TEST(LocalTime, BeyondTheCalendarIsNothing) {
    velmora::testing::ScopedTimeZone zone("UTC0");
    // The years of these instants run to hundreds of billions, more than the int in tm_year holds,
    // so the answer must be empty rather than a wrapped date.
    EXPECT_FALSE(localTime(std::numeric_limits<int64_t>::max()).has_value());
    EXPECT_FALSE(localTime(std::numeric_limits<int64_t>::min()).has_value());
    std::tm far{};
    far.tm_year = std::numeric_limits<int>::max();  // and a month that carries past it
    // Months count from 0, so 12 is January of the following year, one more than an int can hold.
    far.tm_mon = 12;
    far.tm_mday = 1;
    EXPECT_FALSE(instantOfLocalTime(far).has_value());
}

}  // namespace
}  // namespace velmora::platform
