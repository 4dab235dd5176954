// Inventory and market analytics: each (but the gold history) works on the
// account as GetAccountData answers it, shared rather than copied.

#include <algorithm>
#include <climits>

#include "app/app.hpp"
#include "items/item_db.hpp"
#include "market/analytics.hpp"
#include "store/database.hpp"

namespace velmora {

Result<std::vector<market::InventorySearchResult>> App::SearchInventory(const std::string& query) {
    auto account = sharedAccountData();
    if (!account) return std::unexpected(account.error());
    return market::searchInventory(**account, query);
}

Result<std::vector<market::InventoryValuation>> App::GetInventoryValuation() {
    auto account = sharedAccountData();
    if (!account) return std::unexpected(account.error());
    return market::valueInventory(**account, [](int64_t itemId) {
        auto known = items::builtIn().Get(itemId);
        return known ? std::string(known->Name) : std::string();
    });
}

Result<std::vector<market::GoldSnapshot>> App::GetGoldHistory(int64_t days) {
    auto database = db();
    if (!database) return std::vector<market::GoldSnapshot>{};
    auto rows = database->GetGoldHistory(static_cast<int>(std::clamp<int64_t>(days, INT_MIN, INT_MAX)));
    if (!rows) return std::unexpected(rows.error());
    std::vector<market::GoldSnapshot> history;
    history.reserve(rows->size());
    for (const auto& row : *rows) history.push_back({row.Timestamp, row.Gold});
    return history;
}

Result<std::vector<market::ScanHistoryEntry>> App::GetScanHistory() {
    auto account = sharedAccountData();
    if (!account) return std::unexpected(account.error());
    return market::scanHistory(**account);
}

Result<market::ScanHistoryDetail> App::GetScanHistoryDetail(const std::string& date) {
    auto account = sharedAccountData();
    if (!account) return std::unexpected(account.error());
    return market::scanHistoryDetail(**account, date);
}

Result<std::vector<market::MarketTrend>> App::GetMarketTrends(int64_t days) {
    auto account = sharedAccountData();
    if (!account) return std::unexpected(account.error());
    return market::marketTrends(**account, days);
}

}  // namespace velmora
