#include "cloud/crowd_prices.hpp"

#include <algorithm>
#include <mutex>

#include <nlohmann/json.hpp>

#include "cloud/client.hpp"
#include "core/log.hpp"
#include "model/account.hpp"

namespace velmora::crowd {

using nlohmann::json;

namespace {

// The page's form of an item, in camelCase (the service's is snake_case).
json itemJson(const cloud::CrowdPriceItem& item) {
    return json{{"itemId", item.ItemID},         {"itemName", item.ItemName},   {"minPrice", item.MinPrice},
                {"maxPrice", item.MaxPrice},     {"avgPrice", item.AvgPrice},   {"medianPrice", item.MedianPrice},
                {"numReports", item.NumReports}, {"lastUpdated", item.LastUpdated}};
}

}  // namespace

void to_json(json& j, const CrowdPricesData& data) {
    json items = json::array();
    for (const auto& item : data.Items) items.push_back(itemJson(item));
    j = json{{"realm", data.Realm},
             {"faction", data.Faction},
             {"itemCount", data.ItemCount},
             {"lastAggregation", data.LastAggregation},
             {"items", std::move(items)},
             {"cacheAge", data.CacheAge}};
}

CrowdPricesData convertCrowdPrices(const cloud::CrowdPricesResponse& answer, int64_t age) {
    CrowdPricesData data{answer.Realm, answer.Faction, answer.ItemCount, answer.LastAggregation, {}, age};
    data.Items.reserve(answer.Items.size());
    for (const auto& [key, item] : answer.Items) data.Items.push_back(item);
    std::stable_sort(data.Items.begin(), data.Items.end(),
                     [](const auto& a, const auto& b) { return a.NumReports > b.NumReports; });
    return data;
}

Result<std::pair<std::string, std::string>> crowdRealmFaction(const model::AccountData& account) {
    std::string realm, faction;
    if (account.AHPrices) {
        realm = account.AHPrices->Realm;
        faction = account.AHPrices->Faction;
    }
    if (realm.empty() || faction.empty()) {
        for (const auto& [key, character] : account.Characters) {
            if (!character->Realm.empty() && !character->Faction.empty()) {
                realm = character->Realm;
                faction = character->Faction;
                break;
            }
        }
    }
    if (realm.empty() || faction.empty()) return fail("realm/faction not detected - run an Auctionator scan first");
    return std::pair{realm, faction};
}

CrowdCache::Entry CrowdCache::entryFor(const std::string& realm, const std::string& faction) const {
    std::shared_lock lock(mu_);
    if (!answer_ || realm_ != realm || faction_ != faction) return {};
    return {answer_, fetchedAt_};
}

CrowdAnswer CrowdCache::cachedFor(const std::string& realm, const std::string& faction) const {
    return entryFor(realm, faction).answer;
}

Result<CrowdPricesData> CrowdCache::pricesFor(const cloud::Client* client, const std::string& realm,
                                              const std::string& faction) {
    if (!client) return fail("API client not initialized");
    if (auto cached = entryFor(realm, faction); cached.answer) {
        const int64_t age = clock_.now() - cached.fetchedAt;
        if (age < kCrowdCacheSeconds) {
            log::info("[CrowdPrices] Using cached data (age: {}s)", age);
            return convertCrowdPrices(*cached.answer, age);
        }
    }
    log::info("[CrowdPrices] Fetching fresh data for {}-{}", realm, faction);
    auto fetched = client->GetCrowdPrices(realm, faction);
    if (!fetched) {
        if (auto stale = entryFor(realm, faction); stale.answer) {
            log::info("[CrowdPrices] Fetch failed, using stale cache: {}", fetched.error().message());
            return convertCrowdPrices(*stale.answer, clock_.now() - stale.fetchedAt);
        }
        return failWrapped("failed to fetch crowd prices", fetched.error());
    }
    auto answer = std::make_shared<const cloud::CrowdPricesResponse>(std::move(*fetched));
    {
        std::unique_lock lock(mu_);
        answer_ = answer;
        fetchedAt_ = clock_.now();
        realm_ = realm;
        faction_ = faction;
    }
    log::info("[CrowdPrices] Cached {} items for {}-{}", answer->ItemCount, realm, faction);
    return convertCrowdPrices(*answer, 0);
}

}  // namespace velmora::crowd
