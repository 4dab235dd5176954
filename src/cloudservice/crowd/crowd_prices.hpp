#pragma once
// The crowd area: auction scans reported by the program, and crowd prices per
// realm and faction aggregated from every contributor's newest report, with
// the list of realms that have any.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "cloudservice/accounts/tokens.hpp"
#include "cloudservice/config.hpp"
#include "cloudservice/crowd/crowd_cache.hpp"
#include "cloudservice/crowd/market_store.hpp"
#include "cloudservice/http/router.hpp"
#include "cloudservice/maintenance/maintenance.hpp"
#include "core/clock.hpp"

namespace velmora::cloudservice {

class CrowdPrices {
public:
    CrowdPrices(const Config& config, sql::Pool& pool, Tokens& tokens, const Clock& clock);

    Reply report(const Request& request);
    Reply prices(const std::string& realm, const std::string& faction);
    Reply realms();

    // Removes the syncs counted for the rate limit after a day, and reports
    // a day after they left the window.
    Status removeExpired(int64_t now, PruneCounts& removed);

private:
    bool knownRealm(const std::string& realm) const;

    const Config& config_;
    MarketStore store_;
    Tokens& tokens_;
    const Clock& clock_;
    CrowdCache cache_;
    std::mutex realmsMutex_;
    std::shared_ptr<const std::string> realmsAnswer_;
    int64_t realmsBuiltAt_ = 0;
};

void addCrowdRoutes(Router& router, CrowdPrices& crowd);

}  // namespace velmora::cloudservice
