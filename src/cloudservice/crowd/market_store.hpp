#pragma once
// The markets (one per realm and faction) and the price reports of their
// contributors: each contributor's newest report per item, the item names,
// and the syncs counted for the rate limit of anonymous devices.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cloud/wire/records.hpp"
#include "cloudservice/accounts/account.hpp"
#include "cloudservice/crowd/aggregation.hpp"
#include "cloudservice/db/store.hpp"
#include "core/result.hpp"

namespace velmora::cloudservice {

struct PriceSyncOutcome {
    bool rateLimited = false;
    int64_t retryAfter = 0;  // seconds, when rate limited
    int64_t stored = 0;      // distinct items with a price
};

// An item of a market with each contributor's newest report.
struct MarketItem {
    int64_t itemID = 0;
    std::string name;
    std::vector<ContributorPrice> prices;
};

struct MarketSnapshot {
    int64_t version = 0;
    std::vector<MarketItem> items;  // ordered by item
};

struct RealmSummary {
    std::string realm;
    std::string faction;
    int64_t itemCount = 0;
    int64_t lastUpdated = 0;
};

class MarketStore : sql::Store {
public:
    explicit MarketStore(sql::Pool& pool) : Store(pool) {}

    // Stores a scan (realm and faction already checked, items with a price of
    // 0 left out, each item once), all or nothing. With `hourlyLimit` above 0
    // a scan beyond that many in the last hour is refused and nothing is
    // stored.
    Result<PriceSyncOutcome> putPrices(const Account& account, int64_t hourlyLimit,
                                       const cloud::PriceSyncRequest& scan, int64_t scanTime, int64_t now);

    // The market's version, bumped by every change of its reports; none when
    // nothing was ever reported for it.
    Result<std::optional<int64_t>> marketVersion(std::string_view realm, std::string_view faction);
    // The reports made since `since`, per item, with the version they belong to.
    Result<MarketSnapshot> market(std::string_view realm, std::string_view faction, int64_t since);
    Result<std::vector<RealmSummary>> realms(int64_t since);

    // Removes the syncs counted before `syncsBefore`, and the reports and
    // item names older than `reportsBefore`; answers the reports removed.
    Result<int64_t> removeExpired(int64_t syncsBefore, int64_t reportsBefore);
};

// A device's anonymous reports joining a user's: per item the newer wins.
Status moveMarketReports(sql::Connection& db, int64_t from, int64_t into);

}  // namespace velmora::cloudservice
