// Crowd prices: per realm and faction, aggregated from every contributor's
// newest report, and the list of realms that have any.

#include <fmt/format.h>

#include "cloudservice/aggregation.hpp"
#include "cloudservice/service.hpp"
#include "core/log.hpp"
#include "core/text.hpp"

namespace velmora::cloudservice {

using nlohmann::json;

namespace {

// In seconds, compared with the service clock.
constexpr int64_t kRealmsMaxAge = 60;

// Compact output with UTF-8 left as it is. The replace handler puts U+FFFD in place of invalid
// bytes, where the default would throw.
std::string dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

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

// Written directly rather than through a JSON document: a market of tens of
// thousands of items is answered without a DOM of them.
std::string buildAnswer(const std::string& realm, const std::string& faction, MarketSnapshot& snapshot,
                        const AggregationRules& rules, int64_t now, int64_t windowDays) {
    std::string items;
    // An estimate that spares most reallocations; long names simply make the string grow.
    items.reserve(snapshot.items.size() * 220);
    int64_t count = 0;
    for (auto& item : snapshot.items) {
        const ItemAggregate a = aggregate(item.prices, rules);
        // The comma goes before each item but the first. The same counter later supplies
        // item_count, which is why the items are built before the head of the answer.
        if (count++ > 0) items.push_back(',');
        // {0} is used twice and doubled braces stand for single ones: item 5 starts as
        // "5":{"item_id":5,"item_name": and the name follows through appendString, because it
        // needs escaping.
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
    // Leaves the "items" object open; the two closing braces after the items end it and the whole
    // answer.
    fmt::format_to(std::back_inserter(out),
                   ",\"item_count\":{},\"last_aggregation\":\"{}\",\"window_days\":{},\"items\":{{", count,
                   isoTime(now), windowDays);
    out += items;
    out += "}}";
    return out;
}

// The body is copied, so the shared cached text stays untouched by whatever happens to the reply.
Reply answer(std::shared_ptr<const std::string> body, bool cached) {
    Reply reply{200, *body};
    reply.header("X-Cache", cached ? "hit" : "miss");
    return reply;
}

}  // namespace

// Malformed names give 400 and a well-formed but unlisted realm gives 404, both before the
// database is asked.
Reply Service::crowdPrices(const std::string& realmText, const std::string& factionText) {
    auto realm = checkRealm(realmText);
    if (!realm) return realm.error().reply();
    auto faction = checkFaction(factionText);
    if (!faction) return faction.error().reply();
    if (!knownRealm(*realm)) return Reply::error(404, fmt::format("unknown realm {}", text::quote(*realm)));

    const int64_t now = clock_.now();
    auto version = storage_.marketVersion(*realm, *faction);
    if (!version) return Reply::error(503, "database unavailable");
    const CrowdCache::Key key{*realm, *faction};
    const int64_t maxAge = config_.crowdCacheMaxAge;
    // The outer optional is empty for a market without a row; then there is no version to look up
    // and both cache tests are skipped.
    if (*version) {
        if (auto cached = crowd_.find(key, **version, now, maxAge)) return answer(cached, true);
    }
    // One request builds; the others of this market wait and take its answer.
    auto builder = crowd_.builder(key);
    // From here one request per market does the work. Those that waited repeat the lookup first,
    // so they can return what the previous holder stored.
    std::lock_guard building(*builder);
    if (*version) {
        if (auto cached = crowd_.find(key, **version, now, maxAge)) return answer(cached, true);
    }
    // Only reports from the price window are read. The window is given in seconds and shown in
    // whole days: 604800 / 86400 = 7.
    auto snapshot = storage_.market(*realm, *faction, now - config_.priceWindow);
    if (!snapshot) {
        log::info("Warning: cannot read crowd prices: {}", snapshot.error().message());
        return Reply::error(503, "database unavailable");
    }
    auto body = std::make_shared<const std::string>(
        buildAnswer(*realm, *faction, *snapshot, config_.aggregation, now, config_.priceWindow / 86400));
    // Uses the version read together with the reports, which may be newer than the one looked up
    // above. Version 0 stands for a missing market and is not cached, so its first sync shows at
    // once.
    if (snapshot->version > 0) crowd_.store(key, snapshot->version, now, body);
    return answer(body, false);
}

Reply Service::crowdRealms() {
    const int64_t now = clock_.now();
    {
        std::lock_guard lock(realmsMutex_);
        // Age and text are read under one lock. The lock is released before the query, so other
        // requests are not held up by the database.
        if (realmsAnswer_ && now - realmsBuiltAt_ < kRealmsMaxAge) return Reply{200, *realmsAnswer_};
    }
    auto realms = storage_.realms(now - config_.priceWindow);
    if (!realms) return Reply::error(503, "database unavailable");
    json list = json::array();
    for (const auto& r : *realms) {
        // Realms that the configuration does not admit are left out, although their markets are
        // still stored.
        if (!knownRealm(r.realm)) continue;
        list.push_back(json{{"realm", r.realm},
                            {"faction", r.faction},
                            {"item_count", r.itemCount},
                            {"last_updated", isoTime(r.lastUpdated)}});
    }
    auto body = std::make_shared<const std::string>(dump(json{{"realms", list}}));
    std::lock_guard lock(realmsMutex_);
    // If several requests built the list at once, the last to arrive here sets both the text and
    // its time.
    realmsAnswer_ = body;
    realmsBuiltAt_ = now;
    return Reply{200, *body};
}

}  // namespace velmora::cloudservice
