/*
 * Authenticates the caller, asks two hourly limiters and only then hands the request to the proxy,
 * so a refused caller costs no upstream query.
 */
#include "cloudservice/raidlogs/raid_logs.hpp"

#include <string>
#include <utility>

namespace velmora::cloudservice {

RaidLogs::RaidLogs(const WclSettings& settings, Tokens& tokens, const Clock& clock)
    : tokens_(tokens),
      clock_(clock),
      proxy_(settings, clock),
      perAccount_(settings.lookUpsPerHour, 3600),
      perAddress_(settings.lookUpsPerHour, 3600) {}

Reply RaidLogs::lookUp(const Request& request) {
    auto account = tokens_.authenticate(request);
    if (!account) return account.error().reply();
    const int64_t now = clock_.now();
    // The account is asked first and the first refusal ends the loop, so an account over its share
    // doesn't reach the address limiter.
    for (auto [limiter, key] :
         {std::pair{&perAccount_, account->publicID}, std::pair{&perAddress_, request.clientAddress}}) {
        if (const int64_t wait = limiter->take(key, now); wait > 0) {
            return Reply::error(429, "too many raid-log look-ups; try again later")
                .header("Retry-After", std::to_string(wait));
        }
    }
    return proxy_.handle(request);
}

}  // namespace velmora::cloudservice
