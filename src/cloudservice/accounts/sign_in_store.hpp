#pragma once
// What sign-ins leave behind for a while: browser sign-ins under way, and the
// attempts counted for the rate limits (new devices, sign-in failures,
// registrations), each by kind and key.

#include <cstdint>
#include <optional>
#include <string_view>

#include "cloudservice/accounts/account.hpp"
#include "cloudservice/db/store.hpp"
#include "core/result.hpp"

namespace velmora::cloudservice {

class SignInStore : sql::Store {
public:
    explicit SignInStore(sql::Pool& pool) : Store(pool) {}

    Status putFlow(const AuthFlow& flow);
    // The flow, unless it has expired by `now`.
    Result<std::optional<AuthFlow>> flow(std::string_view id, int64_t now);
    Status dropFlow(std::string_view id);

    Result<int64_t> attempts(std::string_view kind, std::string_view key, int64_t since);
    Status recordAttempt(std::string_view kind, std::string_view key, int64_t now);
    Status clearAttempts(std::string_view kind, std::string_view key);

    // Removes flows expired before `flowsBefore` and attempts made before
    // `attemptsBefore`.
    Status removeExpired(int64_t flowsBefore, int64_t attemptsBefore);
};

}  // namespace velmora::cloudservice
