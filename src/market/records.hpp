#pragma once
// The figures of the inventory and market views, as answered to the page.
// JSON encoding lives in market/market_json.hpp.

#include <cstdint>
#include <string>
#include <vector>

#include "model/account.hpp"

namespace velmora::market {

struct InventorySearchResult {
    std::string Character;  // character key
    std::string Location;   // "Bag %d" or "Bank %d"
    int64_t Slot = 0;
    model::BagItem Item;
};

struct InventoryItemValuation {
    int64_t ItemID = 0;
    std::string Name;
    int64_t Count = 0;
    int64_t UnitPrice = 0;   // copper
    int64_t TotalValue = 0;  // UnitPrice × Count
    std::string Location;
    std::string Character;
};

struct InventoryValuation {
    std::string Character;
    int64_t BagValue = 0;
    int64_t BankValue = 0;
    int64_t TotalValue = 0;
    int64_t ItemCount = 0;
    std::vector<InventoryItemValuation> TopItems;  // the ten most valuable, highest first
};

struct GoldSnapshot {
    int64_t Timestamp = 0;  // Unix seconds
    int64_t Gold = 0;       // copper
};

struct ScanHistoryEntry {
    std::string Date;  // YYYY-MM-DD
    int64_t ItemCount = 0;
    int64_t TotalValue = 0;
    int64_t AvgPrice = 0;
};

struct ScanHistoryItem {
    int64_t ItemID = 0;
    std::string Name;
    std::string Category;
    int64_t Quality = 0;
    int64_t Price = 0;
};

struct ScanHistoryDetail {
    std::string Date;
    std::vector<ScanHistoryItem> Items;  // highest price first
    int64_t ItemCount = 0;
    int64_t TotalValue = 0;
};

struct MarketTrend {
    int64_t ItemID = 0;
    std::string Name;
    std::string Category;
    int64_t OldPrice = 0;
    int64_t NewPrice = 0;
    double ChangePercent = 0;
};

}  // namespace velmora::market
