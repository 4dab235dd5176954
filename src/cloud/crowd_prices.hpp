#pragma once
// Crowd-sourced auction prices for one realm and faction: the last answer of
// the cloud service kept in memory for five minutes, an older one used when the
// service cannot be reached, converted into the user interface's form.

#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "cloud/wire/records.hpp"
#include "core/clock.hpp"
#include "core/result.hpp"

namespace velmora::model {
struct AccountData;
}
namespace velmora::cloud {
class Client;
}

namespace velmora::crowd {

struct CrowdPricesData {
    std::string Realm;
    std::string Faction;
    int64_t ItemCount = 0;  // as the service reports it
    std::string LastAggregation;
    std::vector<cloud::CrowdPriceItem> Items;  // most reported first (prices in copper)
    int64_t CacheAge = 0;               // seconds; 0 when fetched by this call
};

void to_json(nlohmann::json& j, const CrowdPricesData& data);

inline constexpr int64_t kCrowdCacheSeconds = 300;

using CrowdAnswer = std::shared_ptr<const cloud::CrowdPricesResponse>;

CrowdPricesData convertCrowdPrices(const cloud::CrowdPricesResponse& answer, int64_t age);

// Realm and faction of the account's scan, else of a character that has both;
// fails with "realm/faction not detected - run an Auctionator scan first".
Result<std::pair<std::string, std::string>> crowdRealmFaction(const model::AccountData& account);

// The one-entry cache, safe for concurrent callers; no lock is held while the
// service is asked.
class CrowdCache {
public:
    explicit CrowdCache(const Clock& clock = SystemClock::instance()) : clock_(clock) {}

    // The cached answer when fresh, else a new one (or a stale one when the
    // service fails). `client` null fails with "API client not initialized".
    Result<CrowdPricesData> pricesFor(const cloud::Client* client, const std::string& realm,
                                      const std::string& faction);

    // The cached answer for exactly this pair, of any age, or null.
    CrowdAnswer cachedFor(const std::string& realm, const std::string& faction) const;

private:
    struct Entry {
        CrowdAnswer answer;
        int64_t fetchedAt = 0;
    };
    Entry entryFor(const std::string& realm, const std::string& faction) const;

    const Clock& clock_;
    mutable std::shared_mutex mu_;
    CrowdAnswer answer_;
    int64_t fetchedAt_ = 0;
    std::string realm_;
    std::string faction_;
};

}  // namespace velmora::crowd
