#pragma once
// The accounts area: anonymous devices and signed-in users, their tokens, and
// the sign-ins that make them (the program's own and the browser's). The
// other areas ask its tokens who made a request.

#include <cstdint>
#include <vector>

#include "cloudservice/accounts/account_store.hpp"
#include "cloudservice/accounts/browser_sign_in.hpp"
#include "cloudservice/accounts/device_sign_in.hpp"
#include "cloudservice/accounts/sign_in_store.hpp"
#include "cloudservice/accounts/tokens.hpp"
#include "cloudservice/config.hpp"
#include "cloudservice/http/router.hpp"
#include "cloudservice/maintenance/maintenance.hpp"
#include "core/clock.hpp"

namespace velmora::cloudservice {

class Accounts {
public:
    // `mergeSteps` move the other areas' records when a device joins a user.
    Accounts(const Config& config, sql::Pool& pool, const Clock& clock,
             std::vector<DeviceMergeStep> mergeSteps);

    Tokens& tokens() { return tokens_; }
    DeviceSignIn& deviceSignIn() { return device_; }
    BrowserSignIn& browserSignIn() { return browser_; }

    // Removes tokens a day after they expired or were revoked, finished
    // browser sign-ins, and attempts older than a day.
    Status removeExpired(int64_t now, PruneCounts& removed);

private:
    AccountStore store_;
    SignInStore signIns_;
    Tokens tokens_;
    DeviceSignIn device_;
    BrowserSignIn browser_;
};

void addAccountRoutes(Router& router, Accounts& accounts);

}  // namespace velmora::cloudservice
