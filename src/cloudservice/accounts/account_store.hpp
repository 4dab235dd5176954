#pragma once
// The accounts and their tokens: anonymous accounts (one per device) and
// users (e-mail and password, or an OpenID Connect subject). Tokens are kept
// as SHA-256 hashes only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cloudservice/accounts/account.hpp"
#include "cloudservice/accounts/device_merge.hpp"
#include "cloudservice/db/store.hpp"
#include "core/result.hpp"

namespace velmora::cloudservice {

class AccountStore : sql::Store {
public:
    // `mergeSteps` move the other areas' records when a device joins a user.
    AccountStore(sql::Pool& pool, std::vector<DeviceMergeStep> mergeSteps);

    // The device's anonymous account; none when it has none yet.
    Result<std::optional<Account>> deviceAccount(std::string_view deviceID);
    Result<Account> createDeviceAccount(std::string_view deviceID, int64_t now);

    Status addToken(int64_t accountID, std::string_view hash, int64_t now, int64_t expiresAt);
    // The account of a token that is neither expired nor revoked.
    Result<std::optional<Account>> accountByToken(std::string_view hash, int64_t now);
    Status revokeToken(std::string_view hash, int64_t now);
    // Removes the tokens expired or revoked before `before`; answers how many.
    Result<int64_t> removeTokens(int64_t before);

    // A password account and its stored hash.
    Result<std::optional<std::pair<Account, std::string>>> passwordAccount(std::string_view email);
    // None when the e-mail already has a password account.
    Result<std::optional<Account>> createPasswordAccount(std::string_view email, std::string_view name,
                                                         std::string_view passwordHash, int64_t now);
    // The account of an OpenID Connect subject, made or updated with the
    // provider's profile.
    Result<Account> oidcAccount(std::string_view issuer, std::string_view subject, std::string_view email,
                                std::string_view name, std::string_view picture, int64_t now);
    // Moves the device's anonymous records to the user: per record the newer
    // one wins.
    Status mergeDevice(std::string_view deviceID, int64_t userID);

private:
    std::vector<DeviceMergeStep> mergeSteps_;
};

}  // namespace velmora::cloudservice
