#pragma once
// The program's own sign-in: a device's anonymous account and a token for it,
// who a token names, and signing out.

#include <cstdint>

#include "cloudservice/accounts/account_store.hpp"
#include "cloudservice/accounts/sign_in_store.hpp"
#include "cloudservice/accounts/tokens.hpp"
#include "cloudservice/http/reply.hpp"
#include "cloudservice/http/request.hpp"
#include "core/clock.hpp"

namespace velmora::cloudservice {

class DeviceSignIn {
public:
    // At most `signupsPerHour` new anonymous accounts per client address (0:
    // no limit).
    DeviceSignIn(AccountStore& accounts, SignInStore& signIns, Tokens& tokens, int64_t signupsPerHour,
                 const Clock& clock);

    Reply signIn(const Request& request);
    Reply me(const Request& request);
    Reply signOut(const Request& request);

private:
    AccountStore& accounts_;
    SignInStore& signIns_;
    Tokens& tokens_;
    int64_t signupsPerHour_;
    const Clock& clock_;
};

}  // namespace velmora::cloudservice
