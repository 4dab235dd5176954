#pragma once
// The raid-logs area: the proxy's health for anyone (programs ask it before
// anyone signs in), and look-ups for the program's signed-in callers (a
// device counts), each within an hourly share, since every look-up spends
// the service's Warcraft Logs quota.

#include "cloudservice/accounts/tokens.hpp"
#include "cloudservice/http/rate_limiter.hpp"
#include "cloudservice/http/router.hpp"
#include "cloudservice/raidlogs/wcl_proxy.hpp"
#include "cloudservice/raidlogs/wcl_settings.hpp"
#include "core/clock.hpp"

namespace velmora::cloudservice {

class RaidLogs {
public:
    RaidLogs(const WclSettings& settings, Tokens& tokens, const Clock& clock);

    Reply health() { return proxy_.health(); }
    Reply lookUp(const Request& request);

private:
    Tokens& tokens_;
    const Clock& clock_;
    WclProxy proxy_;
    RateLimiter perAccount_;
    RateLimiter perAddress_;
};

void addRaidLogRoutes(Router& router, RaidLogs& raidLogs);

}  // namespace velmora::cloudservice
