// Inventory and market analytics: each (but the gold history) works on the
// account as GetAccountData answers it, shared rather than copied.

#include <algorithm>
#include <climits>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "app/account_operations.hpp"
#include "app/app_core.hpp"
#include "app/market_operations.hpp"
#include "items/item_db.hpp"
#include "market/analytics.hpp"
#include "store/database.hpp"

namespace velmora {

// Scan history and market trends walk every price of every auction item; they
// are computed once per account and kept until the account changes. Trends
// also depend on the day their window starts (prices are dated per UTC day),
// not on the exact second.
struct MarketOperations::MarketMemo {
    std::mutex mu;
    std::weak_ptr<const model::AccountData> account;  // what the results below were computed from
    std::optional<std::vector<market::ScanHistoryEntry>> scanHistory;
    std::map<std::pair<int64_t, int64_t>, std::vector<market::MarketTrend>> trends;  // by days and window day

    // Forgets results of another account. Owner comparison: an expired
    // pointer never matches a new account allocated at the same address.
    void keepFor(const std::shared_ptr<const model::AccountData>& current) {
        if (!account.expired() && !account.owner_before(current) && !current.owner_before(account)) return;
        account = current;
        scanHistory.reset();
        trends.clear();
    }
};

MarketOperations::MarketOperations(AppCore& core, AccountOperations& account)
    : core_(core), account_(account), marketMemo_(std::make_unique<MarketMemo>()) {}

MarketOperations::~MarketOperations() = default;

namespace {

// One reading of the clock for both the memo's key and the computation.
class FixedClock final : public Clock {
public:
    explicit FixedClock(int64_t now) : now_(now) {}
    int64_t now() const override { return now_; }

private:
    int64_t now_;
};

constexpr int64_t kSecondsPerDay = 86400;
constexpr size_t kKeptTrendWindows = 8;

// The first UTC midnight at or after `instant`: history dates before it are
// outside the window, those from it on inside.
int64_t firstDayFrom(int64_t instant) {
    const int64_t day = instant / kSecondsPerDay - (instant % kSecondsPerDay < 0 ? 1 : 0);
    return day * kSecondsPerDay == instant ? day : day + 1;
}

}  // namespace

Result<std::vector<market::InventorySearchResult>> MarketOperations::SearchInventory(
    const std::string& query) {
    auto account = account_.sharedAccountData();
    if (!account) return std::unexpected(account.error());
    return market::searchInventory(**account, query);
}

Result<std::vector<market::InventoryValuation>> MarketOperations::GetInventoryValuation() {
    auto account = account_.sharedAccountData();
    if (!account) return std::unexpected(account.error());
    return market::valueInventory(**account, [](int64_t itemId) {
        auto known = items::builtIn().Get(itemId);
        return known ? std::string(known->Name) : std::string();
    });
}

Result<std::vector<market::GoldSnapshot>> MarketOperations::GetGoldHistory(int64_t days) {
    auto database = core_.db();
    if (!database) return std::vector<market::GoldSnapshot>{};
    auto rows = database->GetGoldHistory(static_cast<int>(std::clamp<int64_t>(days, INT_MIN, INT_MAX)));
    if (!rows) return std::unexpected(rows.error());
    std::vector<market::GoldSnapshot> history;
    history.reserve(rows->size());
    for (const auto& row : *rows) history.push_back({row.Timestamp, row.Gold});
    return history;
}

Result<std::vector<market::ScanHistoryEntry>> MarketOperations::GetScanHistory() {
    auto account = account_.sharedAccountData();
    if (!account) return std::unexpected(account.error());
    std::lock_guard lock(marketMemo_->mu);
    marketMemo_->keepFor(*account);
    if (!marketMemo_->scanHistory) marketMemo_->scanHistory = market::scanHistory(**account);
    return *marketMemo_->scanHistory;
}

Result<market::ScanHistoryDetail> MarketOperations::GetScanHistoryDetail(const std::string& date) {
    auto account = account_.sharedAccountData();
    if (!account) return std::unexpected(account.error());
    return market::scanHistoryDetail(**account, date);
}

Result<std::vector<market::MarketTrend>> MarketOperations::GetMarketTrends(int64_t days) {
    auto account = account_.sharedAccountData();
    if (!account) return std::unexpected(account.error());
    const FixedClock clock(core_.clock().now());
    const auto& zone = model::TimeZone::local();
    const std::pair key{days, firstDayFrom(model::priceWindowStart(days, clock, zone))};
    std::lock_guard lock(marketMemo_->mu);
    auto& memo = *marketMemo_;
    memo.keepFor(*account);
    if (auto kept = memo.trends.find(key); kept != memo.trends.end()) return kept->second;
    auto trends = market::marketTrends(**account, days, clock, zone);
    // Windows of past days are not asked again.
    if (memo.trends.size() >= kKeptTrendWindows) memo.trends.clear();
    return memo.trends.emplace(key, std::move(trends)).first->second;
}

}  // namespace velmora
