/*
 * Writes the JSON answer for one market directly into strings. Each item's prices go through
 * aggregate, and the result is appended as one member of the items object. The items are written
 * first because the header ahead of them carries their count. Names go through appendString;
 * numbers and times are formatted in place.
 */
#include "cloudservice/crowd/crowd_answer.hpp"

#include <iterator>

#include <fmt/format.h>

#include "cloudservice/http/web.hpp"

namespace velmora::cloudservice {
namespace {

// A JSON string: quotes, backslashes and control characters escaped; the
// texts are valid UTF-8 already (they arrived in JSON).
void appendString(std::string& out, std::string_view text) {
    out.push_back('"');
    for (char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    fmt::format_to(std::back_inserter(out), "\\u{:04x}", static_cast<unsigned>(c));
                } else {
                    out.push_back(c);
                }
        }
    }
    out.push_back('"');
}

}  // namespace

std::string crowdAnswer(const std::string& realm, const std::string& faction, MarketSnapshot& snapshot,
                        const AggregationRules& rules, int64_t now, int64_t windowDays) {
    std::string items;
    // The 220 bytes per item are only an estimate to save reallocations; longer text still fits.
    items.reserve(snapshot.items.size() * 220);
    int64_t count = 0;
    for (auto& item : snapshot.items) {
        // Sorts the item's prices in place. An item without prices is still written, with zeros,
        // and counted.
        const ItemAggregate a = aggregate(item.prices, rules);
        // Puts a comma before every item but the first, and leaves `count` at the number of items.
        if (count++ > 0) items.push_back(',');
        // The id is written twice, as the member's key and as item_id. Doubled braces stand for
        // single ones in a format text.
        fmt::format_to(std::back_inserter(items), "\"{0}\":{{\"item_id\":{0},\"item_name\":", item.itemID);
        appendString(items, item.name);
        fmt::format_to(std::back_inserter(items),
                       ",\"min_price\":{},\"max_price\":{},\"avg_price\":{},\"median_price\":{},"
                       "\"num_reports\":{},\"num_contributors\":{},\"last_updated\":\"{}\"}}",
                       a.minPrice, a.maxPrice, a.avgPrice, a.medianPrice, a.reports, a.contributors,
                       isoTime(a.newest));
    }
    std::string out;
    out.reserve(items.size() + 256);
    out += "{\"realm\":";
    appendString(out, realm);
    out += ",\"faction\":";
    appendString(out, faction);
    fmt::format_to(std::back_inserter(out),
                   ",\"item_count\":{},\"last_aggregation\":\"{}\",\"window_days\":{},\"items\":{{", count,
                   isoTime(now), windowDays);
    out += items;
    // Appended without formatting, so these are two real braces: one closes the items, the other
    // the whole answer.
    out += "}}";
    return out;
}

}  // namespace velmora::cloudservice
