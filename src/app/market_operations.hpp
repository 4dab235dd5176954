#pragma once
// Inventory and market analytics on the account as GetAccountData answers it
// (market_operations.cpp), and the crowd's prices for the player's realm
// (market_crowd.cpp).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cloud/crowd_prices.hpp"
#include "core/result.hpp"
#include "market/records.hpp"

namespace velmora {

class AppCore;
class AccountOperations;

class MarketOperations {
public:
    MarketOperations(AppCore& core, AccountOperations& account);
    ~MarketOperations();
    MarketOperations(const MarketOperations&) = delete;
    MarketOperations& operator=(const MarketOperations&) = delete;

    // All but the gold history load the account afresh and answer its failure unchanged.
    Result<std::vector<market::InventorySearchResult>> SearchInventory(const std::string& query);
    Result<std::vector<market::InventoryValuation>> GetInventoryValuation();
    // The account's gold over the last `days` days, oldest first; empty without a database.
    Result<std::vector<market::GoldSnapshot>> GetGoldHistory(int64_t days);
    Result<std::vector<market::ScanHistoryEntry>> GetScanHistory();
    Result<market::ScanHistoryDetail> GetScanHistoryDetail(const std::string& date);
    Result<std::vector<market::MarketTrend>> GetMarketTrends(int64_t days);

    Result<crowd::CrowdPricesData> GetCrowdPrices();
    Result<crowd::CrowdPricesData> GetCrowdPricesForRealm(const std::string& realm, const std::string& faction);
    Result<std::vector<cloud::CrowdRealm>> GetCrowdRealms();
    // The advisor's look-up: the cached answer for exactly this pair (any
    // age), else null while a background fetch fills the cache.
    crowd::CrowdAnswer crowdPricesForAdvisor(const std::string& realm, const std::string& faction);

private:
    AppCore& core_;
    AccountOperations& account_;
    crowd::CrowdCache crowdCache_;
    // Analytics kept with the account they were computed from.
    struct MarketMemo;
    const std::unique_ptr<MarketMemo> marketMemo_;
};

}  // namespace velmora
