#pragma once
// JSON form of the market records (nlohmann's to_json, found by lookup), so a
// bound operation answering them encodes without further glue.

#include <nlohmann/json_fwd.hpp>

#include "market/records.hpp"

namespace velmora::market {

void to_json(nlohmann::json& out, const InventorySearchResult& value);
void to_json(nlohmann::json& out, const InventoryItemValuation& value);
void to_json(nlohmann::json& out, const InventoryValuation& value);
void to_json(nlohmann::json& out, const GoldSnapshot& value);
void to_json(nlohmann::json& out, const ScanHistoryEntry& value);
void to_json(nlohmann::json& out, const ScanHistoryItem& value);
void to_json(nlohmann::json& out, const ScanHistoryDetail& value);
void to_json(nlohmann::json& out, const MarketTrend& value);

}  // namespace velmora::market
