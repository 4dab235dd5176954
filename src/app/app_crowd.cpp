// Crowd-sourced prices for the player's realm and faction.

#include "app/app.hpp"

namespace velmora {

Result<crowd::CrowdPricesData> App::GetCrowdPrices() {
    auto account = loadAccountData();
    if (!account) return failWrapped("failed to load account data", account.error());
    auto pair = crowd::crowdRealmFaction(*account);
    if (!pair) return std::unexpected(pair.error());
    return GetCrowdPricesForRealm(pair->first, pair->second);
}

Result<crowd::CrowdPricesData> App::GetCrowdPricesForRealm(const std::string& realm, const std::string& faction) {
    auto client = apiClient();
    return crowdCache_.pricesFor(client.get(), realm, faction);
}

Result<std::vector<cloud::CrowdRealm>> App::GetCrowdRealms() {
    auto client = apiClient();
    if (!client) return fail("API client not initialized");
    return client->GetCrowdRealms();
}

crowd::CrowdAnswer App::crowdPricesForAdvisor(const std::string& realm, const std::string& faction) {
    if (auto cached = crowdCache_.cachedFor(realm, faction)) return cached;
    // Fill the cache for the next question; this one goes without crowd prices.
    startCloudTask([this, realm, faction] { (void)GetCrowdPricesForRealm(realm, faction); });
    return nullptr;
}

}  // namespace velmora
