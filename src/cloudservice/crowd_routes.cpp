// Crowd prices: per realm and faction, aggregated from every contributor's
// newest report, and the list of realms that have any.

#include <unordered_map>

#include <fmt/format.h>

#include "cloudservice/aggregation.hpp"
#include "cloudservice/service.hpp"
#include "core/log.hpp"
#include "core/text.hpp"

namespace velmora::cloudservice {

using nlohmann::json;

namespace {

constexpr int64_t kRealmsMaxAge = 60;

std::string dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

std::string buildAnswer(const std::string& realm, const std::string& faction, MarketSnapshot& snapshot,
                        const AggregationRules& rules, int64_t now, int64_t windowDays) {
    std::unordered_map<int64_t, std::string> names;
    names.reserve(snapshot.names.size());
    for (auto& [id, name] : snapshot.names) names.emplace(id, std::move(name));

    json items = json::object();
    std::vector<ContributorPrice> prices;
    const auto& reports = snapshot.reports;
    for (size_t i = 0; i < reports.size();) {
        const int64_t itemID = reports[i].itemID;
        prices.clear();
        for (; i < reports.size() && reports[i].itemID == itemID; ++i) {
            prices.push_back({reports[i].price, reports[i].scanTime});
        }
        const ItemAggregate a = aggregate(prices, rules);
        auto name = names.find(itemID);
        items[std::to_string(itemID)] = json{{"item_id", itemID},
                                             {"item_name", name == names.end() ? std::string() : name->second},
                                             {"min_price", a.minPrice},
                                             {"max_price", a.maxPrice},
                                             {"avg_price", a.avgPrice},
                                             {"median_price", a.medianPrice},
                                             {"num_reports", a.reports},
                                             {"num_contributors", a.contributors},
                                             {"last_updated", isoTime(a.newest)}};
    }
    const auto count = static_cast<int64_t>(items.size());
    return dump(json{{"realm", realm},
                     {"faction", faction},
                     {"item_count", count},
                     {"last_aggregation", isoTime(now)},
                     {"window_days", windowDays},
                     {"items", std::move(items)}});
}

Reply answer(std::shared_ptr<const std::string> body, bool cached) {
    Reply reply{200, *body};
    reply.header("X-Cache", cached ? "hit" : "miss");
    return reply;
}

}  // namespace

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
    if (*version) {
        if (auto cached = crowd_.find(key, **version, now, maxAge)) return answer(cached, true);
    }
    // One request builds; the others of this market wait and take its answer.
    auto builder = crowd_.builder(key);
    std::lock_guard building(*builder);
    if (*version) {
        if (auto cached = crowd_.find(key, **version, now, maxAge)) return answer(cached, true);
    }
    auto snapshot = storage_.market(*realm, *faction, now - config_.priceWindow);
    if (!snapshot) {
        log::info("Warning: cannot read crowd prices: {}", snapshot.error().message());
        return Reply::error(503, "database unavailable");
    }
    auto body = std::make_shared<const std::string>(
        buildAnswer(*realm, *faction, *snapshot, config_.aggregation, now, config_.priceWindow / 86400));
    if (snapshot->version > 0) crowd_.store(key, snapshot->version, now, body);
    return answer(body, false);
}

Reply Service::crowdRealms() {
    const int64_t now = clock_.now();
    {
        std::lock_guard lock(realmsMutex_);
        if (realmsAnswer_ && now - realmsBuiltAt_ < kRealmsMaxAge) return Reply{200, *realmsAnswer_};
    }
    auto realms = storage_.realms(now - config_.priceWindow);
    if (!realms) return Reply::error(503, "database unavailable");
    json list = json::array();
    for (const auto& r : *realms) {
        if (!knownRealm(r.realm)) continue;
        list.push_back(json{{"realm", r.realm},
                            {"faction", r.faction},
                            {"item_count", r.itemCount},
                            {"last_updated", isoTime(r.lastUpdated)}});
    }
    auto body = std::make_shared<const std::string>(dump(json{{"realms", list}}));
    std::lock_guard lock(realmsMutex_);
    realmsAnswer_ = body;
    realmsBuiltAt_ = now;
    return Reply{200, *body};
}

}  // namespace velmora::cloudservice
