// Scan history, scan detail and market trends over the auction scan.

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "market/analytics.hpp"
#include "model/saturating.hpp"

namespace velmora::market {

using model::saturatingAdd;
namespace {

// Tests the optional before looking inside, so callers may dereference AHPrices once this has
// answered true.
bool hasScanItems(const model::AccountData& account) {
    return account.AHPrices && !account.AHPrices->Items.empty();
}

// current ÷ (1 + change ÷ 100), truncated toward zero and kept in range.
int64_t referencePrice(int64_t current, double changePercent) {
    // Undoes the percentage: a current price of 150 after a change of 50 gives 150 / 1.5 = 100.
    double old = static_cast<double>(current) / (1 + changePercent / 100);
    // A change of -100 makes the divisor 0 and the quotient infinite; such an item gets a
    // reference price of 0.
    if (!std::isfinite(old)) return 0;
    constexpr double limit = 9.2e18;  // just inside the 64-bit range
    // Converting a double outside the 64-bit range to an integer is undefined, so the clamp has to
    // come before the cast.
    return static_cast<int64_t>(std::clamp(std::trunc(old), -limit, limit));
}

}  // namespace

std::vector<ScanHistoryEntry> scanHistory(const model::AccountData& account) {
    std::vector<ScanHistoryEntry> entries;
    if (!hasScanItems(account)) return entries;
    std::map<std::string, ScanHistoryEntry, std::less<>> byDate;
    for (const auto& [id, item] : account.AHPrices->Items) {
        for (const auto& [date, price] : item.History) {
            // Skipped before byDate is touched, so a date with no positive price gets no entry and
            // ItemCount is at least 1 in each one.
            if (price <= 0) continue;
            auto& entry = byDate[date];
            entry.ItemCount += 1;
            entry.TotalValue = saturatingAdd(entry.TotalValue, price);
        }
    }
    entries.reserve(byDate.size());
    // Dates written YYYY-MM-DD sort as text in calendar order, so walking the map backwards gives
    // the newest first.
    for (auto it = byDate.rbegin(); it != byDate.rend(); ++it) {
        auto entry = it->second;
        entry.Date = it->first;
        // Integer division, safe from zero by the check above: prices 10 and 15 give 25 / 2 = 12.
        entry.AvgPrice = entry.TotalValue / entry.ItemCount;
        entries.push_back(std::move(entry));
    }
    return entries;
}

Result<ScanHistoryDetail> scanHistoryDetail(const model::AccountData& account, std::string_view date) {
    if (!hasScanItems(account)) return fail("no AH price data available");
    ScanHistoryDetail detail{.Date = std::string(date)};
    for (const auto& [id, item] : account.AHPrices->Items) {
        auto priced = item.History.find(std::string(date));
        // An item without a positive price on that date is left out; if none has one, the answer
        // is an empty detail, not a failure.
        if (priced == item.History.end() || priced->second <= 0) continue;
        detail.Items.push_back({id, item.Name, item.Category, item.Quality, priced->second});
        detail.TotalValue = saturatingAdd(detail.TotalValue, priced->second);
    }
    std::stable_sort(detail.Items.begin(), detail.Items.end(),
                     [](const auto& a, const auto& b) { return a.Price > b.Price; });
    detail.ItemCount = static_cast<int64_t>(detail.Items.size());
    return detail;
}

std::vector<MarketTrend> marketTrends(const model::AccountData& account, int64_t days, const Clock& clock,
                                      const model::TimeZone& zone) {
    std::vector<MarketTrend> trends;
    if (!hasScanItems(account)) return trends;
    // Computed once, so all items are measured against the same moment.
    const int64_t windowStart = model::priceWindowStart(days, clock, zone);
    for (const auto& [id, item] : account.AHPrices->Items) {
        if (item.CurrentPrice <= 0) continue;
        double change = item.PriceChangeSince(windowStart);
        // 0 means either an unmoved price or no history price to compare with; neither is a trend.
        if (change == 0) continue;
        trends.push_back({id, item.Name, item.Category, referencePrice(item.CurrentPrice, change),
                          item.CurrentPrice, change});
    }
    // Ranks by size of movement, whatever its direction: -40 comes before 25. Equal movements stay
    // in item ID order.
    std::stable_sort(trends.begin(), trends.end(), [](const auto& a, const auto& b) {
        return std::fabs(a.ChangePercent) > std::fabs(b.ChangePercent);
    });
    // Cut only after sorting, so the largest movements are the ones kept.
    if (trends.size() > kMaxTrends) trends.resize(kMaxTrends);
    return trends;
}

}  // namespace velmora::market
