// Crowd-sourced prices for the player's realm and faction.

#include "app/account_operations.hpp"
#include "app/app_core.hpp"
#include "app/market_operations.hpp"
#include "cloud/client.hpp"

namespace velmora {

Result<crowd::CrowdPricesData> MarketOperations::GetCrowdPrices() {
    auto account = account_.loadAccountData();
    if (!account) return failWrapped("failed to load account data", account.error());
    // The realm and faction come from the loaded account; when they cannot be determined, that
    // error is returned unchanged.
    auto pair = crowd::crowdRealmFaction(*account);
    if (!pair) return std::unexpected(pair.error());
    return GetCrowdPricesForRealm(pair->first, pair->second);
}

Result<crowd::CrowdPricesData> MarketOperations::GetCrowdPricesForRealm(const std::string& realm,
                                                                        const std::string& faction) {
    auto client = core_.cloudClient();
    // The client may be null here; unlike GetCrowdRealms, this leaves that case to the cache.
    return crowdCache_.pricesFor(client.get(), realm, faction);
}

Result<std::vector<cloud::CrowdRealm>> MarketOperations::GetCrowdRealms() {
    auto client = core_.cloudClient();
    if (!client) return fail("API client not initialized");
    return client->GetCrowdRealms();
}

crowd::CrowdAnswer MarketOperations::crowdPricesForAdvisor(const std::string& realm,
                                                           const std::string& faction) {
    // Answers from the cache alone, so the advisor never waits for a request.
    if (auto cached = crowdCache_.cachedFor(realm, faction)) return cached;
    // Fill the cache for the next question; this one goes without crowd prices.
    core_.startCloudTask([this, realm, faction] { (void)GetCrowdPricesForRealm(realm, faction); });
    return nullptr;
}

}  // namespace velmora
