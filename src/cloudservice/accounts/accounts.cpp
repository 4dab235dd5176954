/*
 * Builds the accounts area around its two stores and clears out what has expired.
 */
#include "cloudservice/accounts/accounts.hpp"

namespace velmora::cloudservice {

Accounts::Accounts(const Config& config, sql::Pool& pool, const Clock& clock,
                   std::vector<DeviceMergeStep> mergeSteps)
    : store_(pool, std::move(mergeSteps)),
      signIns_(pool),
      tokens_(store_, config.tokenLifetime, clock),
      device_(store_, signIns_, tokens_, config.deviceSignupsPerHour, clock),
      browser_(config, store_, signIns_, tokens_, clock) {}

Status Accounts::removeExpired(int64_t now, PruneCounts& removed) {
    // 86400 seconds make the day's delay. If this fails, the sign-in records stay untouched.
    auto tokens = store_.removeTokens(now - 86400);
    if (!tokens) return std::unexpected(std::move(tokens.error()));
    removed.tokens = *tokens;
    return signIns_.removeExpired(now, now - 86400);
}

}  // namespace velmora::cloudservice
