/*
 * Checks the percentage change between an auction item's current price and an older one from its
 * history, and the BUY, SELL or HOLD signal drawn from it. A manual clock and an explicit time
 * zone fix where the window starts, so results do not depend on the machine. History dates count
 * as midnight UTC, while the start is found by stepping back calendar days in the given zone.
 */
#include <ctime>

#include <gtest/gtest.h>

#include "core/clock.hpp"
#include "model/account.hpp"

namespace velmora::model {
namespace {

// Uses timegm and not mktime, so the machine's own time zone has no influence. The tm structure
// counts years from 1900 and months from 0, hence the two subtractions.
int64_t utc(int year, int month, int day, int hour = 0, int minute = 0) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    return static_cast<int64_t>(timegm(&tm));
}

AHItem item(int64_t current, std::map<std::string, int64_t> history) {
    AHItem i;
    i.ItemID = 1;
    i.CurrentPrice = current;
    i.History = std::move(history);
    return i;
}

TEST(PriceChange, ComparesAgainstTheOldestUsablePriceInTheWindow) {
    // At 15:00 on 10 March, a seven-day window starts at 15:00 on 3 March. With prices of 100 on
    // the 5th and 60 on the 9th, the older one is the base: (120 - 100) / 100 gives 20 percent.
    // Entries with a zero price or a malformed date are passed over, and without a usable base the
    // change is 0. The extreme day counts must not overflow.
    const ManualClock clock(utc(2024, 3, 10, 15));
    const auto zone = TimeZone::utc();
    const struct {
        const char* name;
        AHItem item;
        int64_t days;
        double change;
    } cases[] = {
        {"kept entry", item(120, {{"2024-03-09", 100}}), 7, 20.0},
        {"oldest in window wins", item(120, {{"2024-03-05", 100}, {"2024-03-09", 60}}), 7, 20.0},
        {"today counts", item(150, {{"2024-03-10", 100}}), 7, 50.0},
        {"eight days ago does not", item(150, {{"2024-03-02", 100}}), 7, 0.0},
        {"only zero prices", item(150, {{"2024-03-08", 0}, {"2024-03-09", 0}}), 7, 0.0},
        {"zero price skipped", item(150, {{"2024-03-08", 0}, {"2024-03-09", 100}}), 7, 50.0},
        {"one-digit month and day", item(150, {{"2024-3-9", 100}, {"2024-03-9", 100}}), 7, 0.0},
        {"not a calendar date", item(150, {{"2024-02-30", 100}, {"2024-13-01", 100}}), 7, 0.0},
        {"trailing text", item(150, {{"2024-03-09x", 100}, {" 2024-03-09", 100}}), 7, 0.0},
        {"no current price", item(0, {{"2024-03-09", 100}}), 7, 0.0},
        {"no history", item(100, {}), 7, 0.0},
        {"wider window", item(50, {{"2024-02-15", 100}}), 30, -50.0},
        {"price drop", item(85, {{"2024-03-09", 100}}), 7, -15.0},
        {"huge window", item(150, {{"1970-01-01", 100}}), INT64_MAX, 50.0},
        {"window in the future", item(150, {{"2024-03-09", 100}}), INT64_MIN, 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(c.item.PriceChange(c.days, clock, zone), c.change) << c.name;
    }
}

// The start itself is inside the window, as the midnight case shows. At UTC+10 the local time is
// 01:00 on 11 March, but the window still starts at 15:00 UTC on 3 March, so the entry for the 4th
// counts.
TEST(PriceChange, SevenDaysAgoDependsOnTimeOfDayAndZone) {
    const struct {
        const char* name;
        int64_t now;
        int64_t offset;
        const char* date;
        bool counts;
    } cases[] = {
        {"UTC midnight", utc(2024, 3, 10, 0), 0, "2024-03-03", true},
        {"UTC afternoon", utc(2024, 3, 10, 15), 0, "2024-03-03", false},
        {"UTC+10, local date seven days ago", utc(2024, 3, 10, 15), 36000, "2024-03-04", true},
        {"UTC-8, local date seven days ago", utc(2024, 3, 10, 15), -28800, "2024-03-03", false},
    };
    for (const auto& c : cases) {
        const ManualClock clock(c.now);
        const auto it = item(200, {{c.date, 100}});
        EXPECT_EQ(it.PriceChange(7, clock, TimeZone::fixed(c.offset)) != 0, c.counts) << c.name;
    }
}

TEST(PriceChange, CalendarDaysKeepTheWallClockAcrossDaylightSaving) {
    // Central European zone: summer time from 2024-03-31 01:00 UTC.
    const int64_t switchAt = utc(2024, 3, 31, 1);
    // The function receives a UTC instant and returns the offset in seconds, one hour before the
    // switch and two hours from it on.
    const TimeZone cet([switchAt](int64_t t) -> int64_t { return t < switchAt ? 3600 : 7200; });
    // Local 2024-04-04 01:30 (summer); seven calendar days back is 2024-03-28
    // 01:30 winter time = 00:30 UTC, one hour later than 7 x 24 hours back.
    const ManualClock clock(utc(2024, 4, 3, 23, 30));
    // The argument is a wall-clock reading encoded as if it were UTC; the result is the real
    // instant, here one hour earlier.
    EXPECT_EQ(cet.instantOfWallClock(utc(2024, 3, 28, 1, 30)), utc(2024, 3, 28, 0, 30));
    // Midnight UTC on the 28th lies before the 00:30 start. Stepping back 7 x 24 hours would start
    // at 23:30 on the 27th and wrongly include it.
    EXPECT_EQ(item(200, {{"2024-03-28", 100}}).PriceChange(7, clock, cet), 0.0);
    EXPECT_EQ(item(200, {{"2024-03-29", 100}}).PriceChange(7, clock, cet), 100.0);
    const int64_t start = priceWindowStart(7, clock, cet);
    EXPECT_EQ(start, utc(2024, 3, 28, 0, 30));
    EXPECT_EQ(item(200, {{"2024-03-29", 100}}).PriceChangeSince(start), 100.0);
}

TEST(Signal, StrictBoundsAtMinus15And20Percent) {
    const ManualClock clock(utc(2024, 3, 10, 15));
    const auto zone = TimeZone::utc();
    const struct {
        int64_t current;
        int64_t old;
        const char* signal;
    } cases[] = {
        {120, 100, "HOLD"},  // exactly +20 %
        {241, 200, "SELL"},  // +20.5 %
        {85, 100, "HOLD"},   // exactly -15 %
        {169, 200, "BUY"},   // -15.5 %
        {100, 100, "HOLD"},
    };
    for (const auto& c : cases) {
        const auto it = item(c.current, {{"2024-03-08", c.old}});
        EXPECT_EQ(it.Signal(clock, zone), c.signal) << c.current << " vs " << c.old;
    }
    // The old price lies outside the window, so the change is 0 and not +400 percent.
    EXPECT_EQ(item(500, {{"2023-01-01", 100}}).Signal(clock, zone), "HOLD");
    EXPECT_EQ(item(500, {}).Signal(clock, zone), "HOLD");
}

TEST(PriceChange, ExtremePricesDoNotWrap) {
    const ManualClock clock(utc(2024, 3, 10, 15));
    // INT64_MAX - (-1) and INT64_MIN - 1 do not fit in 64 bits, so the difference has to be taken
    // in floating point.
    const double expected = -0x1p63 * 100;
    EXPECT_DOUBLE_EQ(item(INT64_MAX, {{"2024-03-09", -1}}).PriceChange(7, clock, TimeZone::utc()), expected);
    EXPECT_DOUBLE_EQ(item(INT64_MIN, {{"2024-03-09", 1}}).PriceChange(7, clock, TimeZone::utc()), expected);
}

}  // namespace
}  // namespace velmora::model
