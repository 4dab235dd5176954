#pragma once
// Inventory and market analytics: pure functions over one account model.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.hpp"
#include "core/result.hpp"
#include "market/records.hpp"
#include "model/account.hpp"
#include "model/time_zone.hpp"

namespace velmora::market {

inline constexpr size_t kTopItems = 10;
inline constexpr size_t kMaxTrends = 20;

// Every bag and bank item whose lower-cased name contains the trimmed,
// lower-cased query (every item for an empty query); per character the bag
// matches come before the bank matches.
std::vector<InventorySearchResult> searchInventory(const model::AccountData& account, std::string_view query);

// The item list's name for an item ID, empty when unknown.
using ItemNameLookup = std::function<std::string(int64_t itemId)>;

// Each character's stacks valued at the scan's current prices. Fails with
// "no AH price data available - run an Auctionator scan first" without scan items.
Result<std::vector<InventoryValuation>> valueInventory(const model::AccountData& account,
                                                       const ItemNameLookup& itemName);

// One entry per history date (newest first) with the count, sum and average
// of the positive prices recorded on it.
std::vector<ScanHistoryEntry> scanHistory(const model::AccountData& account);

// The items priced on `date`, highest price first. Fails with "no AH price
// data available" without scan items.
Result<ScanHistoryDetail> scanHistoryDetail(const model::AccountData& account, std::string_view date);

// The items whose price moved over the last `days` days, largest change first,
// at most kMaxTrends.
std::vector<MarketTrend> marketTrends(const model::AccountData& account, int64_t days,
                                      const Clock& clock = SystemClock::instance(),
                                      const model::TimeZone& zone = model::TimeZone::local());

}  // namespace velmora::market
