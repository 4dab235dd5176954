// Price change and buy/sell signal of an auction item.
#include <algorithm>
#include <optional>
#include <string_view>

#include "core/calendar.hpp"
#include "model/account.hpp"

namespace velmora::model {

namespace {

constexpr int64_t kSecondsPerDay = 86400;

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
        auto date = calendar::midnightOfIsoDate(key);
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
