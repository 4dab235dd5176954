// Price change and buy/sell signal of an auction item.
#include <algorithm>
#include <optional>
#include <string_view>

#include "model/account.hpp"

namespace velmora::model {

namespace {

constexpr int64_t kSecondsPerDay = 86400;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t daysFromCivil(int64_t year, int64_t month, int64_t day) {
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

bool isLeapYear(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int64_t daysInMonth(int64_t year, int64_t month) {
    static constexpr int64_t days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// Midnight UTC of a strict "YYYY-MM-DD" key (two-digit month and day, a real
// calendar date), or nothing.
std::optional<int64_t> midnightUtc(std::string_view key) {
    if (key.size() != 10 || key[4] != '-' || key[7] != '-') return std::nullopt;
    auto number = [&](size_t from, size_t length) -> std::optional<int64_t> {
        int64_t value = 0;
        for (size_t i = from; i < from + length; ++i) {
            if (key[i] < '0' || key[i] > '9') return std::nullopt;
            value = value * 10 + (key[i] - '0');
        }
        return value;
    };
    auto year = number(0, 4);
    auto month = number(5, 2);
    auto day = number(8, 2);
    if (!year || !month || !day) return std::nullopt;
    if (*month < 1 || *month > 12 || *day < 1 || *day > daysInMonth(*year, *month)) return std::nullopt;
    return daysFromCivil(*year, *month, *day) * kSecondsPerDay;
}

}  // namespace

int64_t priceWindowStart(int64_t days, const Clock& clock, const TimeZone& zone) {
    // Moving back by whole calendar days keeps the local wall-clock time, so
    // the instant shifts by an hour across a DST change.
    // Beyond a few hundred thousand years every dated entry is inside (or
    // outside) the window anyway; the clamp keeps the arithmetic in range.
    constexpr int64_t kMaxDays = 100'000'000;
    days = std::clamp(days, -kMaxDays, kMaxDays);
    const int64_t now = clock.now();
    const int64_t wallNow = now + zone.offsetAt(now);
    return zone.instantOfWallClock(wallNow - days * kSecondsPerDay);
}

double AHItem::PriceChange(int64_t days, const Clock& clock, const TimeZone& zone) const {
    if (CurrentPrice == 0 || History.empty()) return 0;
    return PriceChangeSince(priceWindowStart(days, clock, zone));
}

double AHItem::PriceChangeSince(int64_t cutoff) const {
    if (CurrentPrice == 0 || History.empty()) return 0;

    std::optional<int64_t> oldestDate;
    int64_t oldPrice = 0;
    for (const auto& [key, price] : History) {
        if (price == 0) continue;
        auto date = midnightUtc(key);
        if (!date || *date < cutoff) continue;
        if (!oldestDate || *date < *oldestDate) {
            oldestDate = date;
            oldPrice = price;
        }
    }
    if (!oldestDate) return 0;

    // Extreme prices must not wrap around: past the 64-bit range the
    // difference is taken in floating point instead.
    int64_t exact = 0;
    const double difference = __builtin_sub_overflow(CurrentPrice, oldPrice, &exact)
                                  ? static_cast<double>(CurrentPrice) - static_cast<double>(oldPrice)
                                  : static_cast<double>(exact);
    return difference / static_cast<double>(oldPrice) * 100;
}

std::string_view AHItem::Signal(const Clock& clock, const TimeZone& zone) const {
    const double change = PriceChange(7, clock, zone);
    if (change < kBuyBelowPercent) return "BUY";
    if (change > kSellAbovePercent) return "SELL";
    return "HOLD";
}

}  // namespace velmora::model
