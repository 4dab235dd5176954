#pragma once
// The bearer tokens of the program's client: made at sign-in, kept as their
// hashes, and checked for every request that needs an account.

#include <cstdint>
#include <string>

#include "cloudservice/accounts/account.hpp"
#include "cloudservice/accounts/account_store.hpp"
#include "cloudservice/http/reply.hpp"
#include "cloudservice/http/request.hpp"
#include "core/clock.hpp"

namespace velmora::cloudservice {

class Tokens {
public:
    // `lifetime` in seconds.
    Tokens(AccountStore& store, int64_t lifetime, const Clock& clock);

    // Who a request's bearer token belongs to, or why it has none.
    Checked<Account> authenticate(const Request& request);
    // A new token for the account, stored as its hash.
    Checked<std::string> create(const Account& account);
    // The answer of a device sign-in: a new token and whose it is.
    Reply issue(const Account& account, bool anonymous);
    // Revokes the token of a request that authenticate() accepted.
    Status revoke(const Request& request);

private:
    AccountStore& store_;
    int64_t lifetime_;
    const Clock& clock_;
};

}  // namespace velmora::cloudservice
