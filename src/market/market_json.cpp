#include "market/market_json.hpp"

#include <cmath>

#include <nlohmann/json.hpp>

#include "core/text.hpp"

namespace velmora::market {
namespace {

using nlohmann::json;

// Game texts may hold stray bytes; answers carry valid UTF-8 only.
std::string clean(const std::string& value) { return text::validUtf8(value); }

json bagItem(const model::BagItem& item) {
    json out{{"id", item.ID}, {"count", item.Count}, {"link", clean(item.Link)}, {"name", clean(item.Name)}};
    if (item.AuctionPrice && *item.AuctionPrice != 0) out["auctionPrice"] = *item.AuctionPrice;
    return out;
}

}  // namespace

void to_json(json& out, const InventorySearchResult& value) {
    out = {{"character", clean(value.Character)},
           {"location", value.Location},
           {"slot", value.Slot},
           {"item", bagItem(value.Item)}};
}

void to_json(json& out, const InventoryItemValuation& value) {
    out = {{"itemId", value.ItemID},         {"name", clean(value.Name)},
           {"count", value.Count},           {"unitPrice", value.UnitPrice},
           {"totalValue", value.TotalValue}, {"location", value.Location},
           {"character", clean(value.Character)}};
}

void to_json(json& out, const InventoryValuation& value) {
    out = {{"character", clean(value.Character)},
           {"bagValue", value.BagValue},
           {"bankValue", value.BankValue},
           {"totalValue", value.TotalValue},
           {"itemCount", value.ItemCount},
           {"topItems", value.TopItems}};
}

void to_json(json& out, const GoldSnapshot& value) {
    out = {{"timestamp", value.Timestamp}, {"gold", value.Gold}};
}

void to_json(json& out, const ScanHistoryEntry& value) {
    out = {{"date", clean(value.Date)},
           {"itemCount", value.ItemCount},
           {"totalValue", value.TotalValue},
           {"avgPrice", value.AvgPrice}};
}

void to_json(json& out, const ScanHistoryItem& value) {
    out = {{"itemId", value.ItemID},
           {"name", clean(value.Name)},
           {"category", clean(value.Category)},
           {"quality", value.Quality},
           {"price", value.Price}};
}

void to_json(json& out, const ScanHistoryDetail& value) {
    out = {{"date", clean(value.Date)},
           {"items", value.Items},
           {"itemCount", value.ItemCount},
           {"totalValue", value.TotalValue}};
}

void to_json(json& out, const MarketTrend& value) {
    out = {{"itemId", value.ItemID},
           {"name", clean(value.Name)},
           {"category", clean(value.Category)},
           {"oldPrice", value.OldPrice},
           {"newPrice", value.NewPrice},
           {"changePercent", std::isfinite(value.ChangePercent) ? value.ChangePercent : 0.0}};
}

}  // namespace velmora::market
