/*
 * Encodes the market records as JSON from one constant table per record type, which pairs each key
 * with a member and, where needed, a condition and a conversion. The to_json functions at the end
 * only hand a record to its table. Text that comes from the game or the caller passes through
 * clean, and the one floating-point figure through finite. A renamed key changes what the page
 * receives.
 */
#include "market/market_json.hpp"

#include <cmath>

#include <nlohmann/json.hpp>

#include "core/json_record.hpp"
#include "core/text.hpp"

namespace velmora::market {
namespace {

using jsonrecord::always;
using jsonrecord::describe;
using jsonrecord::field;
using nlohmann::json;

// Game texts may hold stray bytes; answers carry valid UTF-8 only.
std::string clean(const std::string& value) { return text::validUtf8(value); }

// JSON has no NaN or infinity, and nlohmann would write null for them; 0.0 keeps the value a
// number for the reader.
double finite(double value) { return std::isfinite(value) ? value : 0.0; }

// An absent price and a recorded price of 0 are treated alike: neither counts as a price. The
// optional is tested first because reading an empty one is undefined.
bool hasAuctionPrice(const model::BagItem& item) { return item.AuctionPrice && *item.AuctionPrice != 0; }

// clang-format off
constexpr auto kBagItem = describe<model::BagItem>("BagItem",
    field("id", &model::BagItem::ID),
    field("count", &model::BagItem::Count),
    field("link", &model::BagItem::Link, always, clean),
    field("name", &model::BagItem::Name, always, clean),
    field("auctionPrice", &model::BagItem::AuctionPrice, hasAuctionPrice));

// Location goes out without clean because searchInventory builds it from "Bag" or "Bank" and a
// number, so it is plain ASCII. The item is encoded through kBagItem, which keeps its keys and its
// auctionPrice condition under the control of this file.
constexpr auto kInventorySearchResult = describe<InventorySearchResult>("InventorySearchResult",
    field("character", &InventorySearchResult::Character, always, clean),
    field("location", &InventorySearchResult::Location),
    field("slot", &InventorySearchResult::Slot),
    field("item", &InventorySearchResult::Item, always,
          [](const model::BagItem& item) { return jsonrecord::encode(item, kBagItem); }));

// Name needs clean even though the valuation chose it, since it may be the addon's own text. The
// prices are whole copper amounts, so they need no conversion.
constexpr auto kInventoryItemValuation = describe<InventoryItemValuation>("InventoryItemValuation",
    field("itemId", &InventoryItemValuation::ItemID),
    field("name", &InventoryItemValuation::Name, always, clean),
    field("count", &InventoryItemValuation::Count),
    field("unitPrice", &InventoryItemValuation::UnitPrice),
    field("totalValue", &InventoryItemValuation::TotalValue),
    field("location", &InventoryItemValuation::Location),
    field("character", &InventoryItemValuation::Character, always, clean));

// topItems holds InventoryItemValuation records, whose JSON form is the table above; a key changed
// there changes here too.
constexpr auto kInventoryValuation = describe<InventoryValuation>("InventoryValuation",
    field("character", &InventoryValuation::Character, always, clean),
    field("bagValue", &InventoryValuation::BagValue),
    field("bankValue", &InventoryValuation::BankValue),
    field("totalValue", &InventoryValuation::TotalValue),
    field("itemCount", &InventoryValuation::ItemCount),
    field("topItems", &InventoryValuation::TopItems));

// Both members are integers, so neither text cleaning nor the finite check applies.
constexpr auto kGoldSnapshot = describe<GoldSnapshot>("GoldSnapshot",
    field("timestamp", &GoldSnapshot::Timestamp),
    field("gold", &GoldSnapshot::Gold));

// The date is a key taken from the scan's history rather than one formatted here, so it is cleaned
// like other outside text.
constexpr auto kScanHistoryEntry = describe<ScanHistoryEntry>("ScanHistoryEntry",
    field("date", &ScanHistoryEntry::Date, always, clean),
    field("itemCount", &ScanHistoryEntry::ItemCount),
    field("totalValue", &ScanHistoryEntry::TotalValue),
    field("avgPrice", &ScanHistoryEntry::AvgPrice));

constexpr auto kScanHistoryItem = describe<ScanHistoryItem>("ScanHistoryItem",
    field("itemId", &ScanHistoryItem::ItemID),
    field("name", &ScanHistoryItem::Name, always, clean),
    field("category", &ScanHistoryItem::Category, always, clean),
    field("quality", &ScanHistoryItem::Quality),
    field("price", &ScanHistoryItem::Price));

// The date is the caller's own text echoed back, hence clean.
constexpr auto kScanHistoryDetail = describe<ScanHistoryDetail>("ScanHistoryDetail",
    field("date", &ScanHistoryDetail::Date, always, clean),
    field("items", &ScanHistoryDetail::Items),
    field("itemCount", &ScanHistoryDetail::ItemCount),
    field("totalValue", &ScanHistoryDetail::TotalValue));

// changePercent is the only double among these records and so the only field that needs finite.
constexpr auto kMarketTrend = describe<MarketTrend>("MarketTrend",
    field("itemId", &MarketTrend::ItemID),
    field("name", &MarketTrend::Name, always, clean),
    field("category", &MarketTrend::Category, always, clean),
    field("oldPrice", &MarketTrend::OldPrice),
    field("newPrice", &MarketTrend::NewPrice),
    field("changePercent", &MarketTrend::ChangePercent, always, finite));
// clang-format on

}  // namespace

// These stay outside the unnamed namespace, in the namespace of the record types: nlohmann finds
// to_json by argument-dependent lookup, and the header declares them for other files.
void to_json(json& out, const InventorySearchResult& v) { jsonrecord::write(out, v, kInventorySearchResult); }
void to_json(json& out, const InventoryItemValuation& v) {
    jsonrecord::write(out, v, kInventoryItemValuation);
}
void to_json(json& out, const InventoryValuation& v) { jsonrecord::write(out, v, kInventoryValuation); }
void to_json(json& out, const GoldSnapshot& v) { jsonrecord::write(out, v, kGoldSnapshot); }
void to_json(json& out, const ScanHistoryEntry& v) { jsonrecord::write(out, v, kScanHistoryEntry); }
void to_json(json& out, const ScanHistoryItem& v) { jsonrecord::write(out, v, kScanHistoryItem); }
void to_json(json& out, const ScanHistoryDetail& v) { jsonrecord::write(out, v, kScanHistoryDetail); }
void to_json(json& out, const MarketTrend& v) { jsonrecord::write(out, v, kMarketTrend); }

}  // namespace velmora::market
