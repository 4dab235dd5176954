/*
 * Answers price requests for a realm and faction from a single cached service answer, asking the
 * service again once that answer is too old or belongs to another pair. The answer is kept as
 * received and converted afresh for each request, since the reported age changes between calls.
 * Conversion flattens the items into a sorted list, which the JSON tables then write with
 * camelCase keys. The lock covers only copying or replacing the cache entry, so a slow request
 * does not hold up readers.
 */
#include "cloud/crowd_prices.hpp"

#include <algorithm>
#include <mutex>

#include "cloud/client.hpp"
#include "core/json_record.hpp"
#include "core/log.hpp"
#include "model/account.hpp"

namespace velmora::crowd {

using nlohmann::json;

namespace {

using jsonrecord::field;

// The page's form of an item, in camelCase (the service's is snake_case).
// clang-format off
constexpr auto kPageItem = jsonrecord::describe<cloud::CrowdPriceItem>("CrowdPriceItem",
    field("itemId", &cloud::CrowdPriceItem::ItemID),
    field("itemName", &cloud::CrowdPriceItem::ItemName),
    field("minPrice", &cloud::CrowdPriceItem::MinPrice),
    field("maxPrice", &cloud::CrowdPriceItem::MaxPrice),
    field("avgPrice", &cloud::CrowdPriceItem::AvgPrice),
    field("medianPrice", &cloud::CrowdPriceItem::MedianPrice),
    field("numReports", &cloud::CrowdPriceItem::NumReports),
    field("lastUpdated", &cloud::CrowdPriceItem::LastUpdated));
// clang-format on

json pageItems(const std::vector<cloud::CrowdPriceItem>& items) {
    return jsonrecord::encodeAll(items, kPageItem);
}

// clang-format off
constexpr auto kCrowdPricesData = jsonrecord::describe<CrowdPricesData>("CrowdPricesData",
    field("realm", &CrowdPricesData::Realm),
    field("faction", &CrowdPricesData::Faction),
    field("itemCount", &CrowdPricesData::ItemCount),
    field("lastAggregation", &CrowdPricesData::LastAggregation),
    field("items", &CrowdPricesData::Items, jsonrecord::always, pageItems),
    field("cacheAge", &CrowdPricesData::CacheAge));
// clang-format on

}  // namespace

void to_json(json& j, const CrowdPricesData& data) { jsonrecord::write(j, data, kCrowdPricesData); }

CrowdPricesData convertCrowdPrices(const cloud::CrowdPricesResponse& answer, int64_t age) {
    // The values are matched to the struct's fields by position, so reordering those fields means
    // reordering this line. ItemCount is the service's figure and need not equal Items.size().
    CrowdPricesData data{answer.Realm, answer.Faction, answer.ItemCount, answer.LastAggregation, {}, age};
    data.Items.reserve(answer.Items.size());
    for (const auto& [key, item] : answer.Items) data.Items.push_back(item);
    // The stable sort keeps items with equal report counts in the answer's own order: counts 3, 9,
    // 3 become 9, first 3, second 3.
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
    // If either half is missing, both are replaced from one character, so a realm is never paired
    // with a faction from another source.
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

// Answer and time are copied under one lock and therefore belong together. The shared pointer
// keeps the answer alive after another thread replaces the entry. A different pair yields a null
// answer.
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
        // The limit is exclusive: an answer 299 seconds old is served, one of 300 is fetched
        // again.
        if (age < kCrowdCacheSeconds) {
            log::info("[CrowdPrices] Using cached data (age: {}s)", age);
            return convertCrowdPrices(*cached.answer, age);
        }
    }
    log::info("[CrowdPrices] Fetching fresh data for {}-{}", realm, faction);
    auto fetched = client->GetCrowdPrices(realm, faction);
    if (!fetched) {
        // The cache is read again because another thread may have stored an answer during the
        // request. A stale entry has no upper age limit; CacheAge tells the user interface how old
        // it is.
        if (auto stale = entryFor(realm, faction); stale.answer) {
            log::info("[CrowdPrices] Fetch failed, using stale cache: {}", fetched.error().message());
            return convertCrowdPrices(*stale.answer, clock_.now() - stale.fetchedAt);
        }
        return failWrapped("failed to fetch crowd prices", fetched.error());
    }
    auto answer = std::make_shared<const cloud::CrowdPricesResponse>(std::move(*fetched));
    {
        std::unique_lock lock(mu_);
        // All four fields change under the exclusive lock, otherwise a reader could get this
        // answer under the previous pair's name. An entry for another pair is dropped.
        answer_ = answer;
        fetchedAt_ = clock_.now();
        realm_ = realm;
        faction_ = faction;
    }
    log::info("[CrowdPrices] Cached {} items for {}-{}", answer->ItemCount, realm, faction);
    // Uses the local pointer, as answer_ may already hold another thread's result once the lock is
    // released.
    return convertCrowdPrices(*answer, 0);
}

}  // namespace velmora::crowd
