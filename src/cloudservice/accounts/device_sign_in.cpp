/*
 * Answers the program's own sign-in requests by combining the account store, the record of
 * attempts and the tokens. Signing in looks the device up first and creates an account only when
 * none exists, so the hourly limit touches new devices alone. The other two requests start by
 * authenticating the token and go no further when that fails.
 */
#include "cloudservice/accounts/device_sign_in.hpp"

#include <nlohmann/json.hpp>

#include "cloudservice/accounts/device_request.hpp"
#include "cloudservice/http/json_body.hpp"
#include "cloudservice/http/web.hpp"
#include "core/log.hpp"

namespace velmora::cloudservice {

using nlohmann::json;

DeviceSignIn::DeviceSignIn(AccountStore& accounts, SignInStore& signIns, Tokens& tokens,
                           int64_t signupsPerHour, const Clock& clock)
    : accounts_(accounts),
      signIns_(signIns),
      tokens_(tokens),
      signupsPerHour_(signupsPerHour),
      clock_(clock) {}

Reply DeviceSignIn::signIn(const Request& request) {
    auto body = parseBody(request.body);
    if (!body) return body.error().reply();
    auto deviceID = readDeviceID(*body);
    if (!deviceID) return deviceID.error().reply();
    auto existing = accounts_.deviceAccount(*deviceID);
    if (!existing) return Reply::error(503, "database unavailable");
    // The outer layer is the lookup's success and the inner one whether an account was found. A
    // known device returns here, before the limit, so it can sign in however many devices its
    // address has added.
    if (*existing) return tokens_.issue(**existing, true);

    // New anonymous accounts are free; a limit per address keeps one machine
    // from making crowds of them.
    const int64_t now = clock_.now();
    if (signupsPerHour_ > 0) {
        // Counts over a sliding hour. With a limit of 5, the fifth new device finds 4 attempts and
        // passes; the sixth finds 5 and gets 429.
        auto made = signIns_.attempts("device", request.clientAddress, now - 3600);
        if (!made) return Reply::error(503, "database unavailable");
        if (*made >= signupsPerHour_) {
            return Reply::error(429, "too many new devices from this address; try again later")
                .header("Retry-After", "3600");
        }
        // Recorded before the account is created, so a creation that fails still uses up one
        // attempt. Refused requests return earlier and add nothing to the count.
        if (auto recorded = signIns_.recordAttempt("device", request.clientAddress, now); !recorded) {
            return Reply::error(503, "database unavailable");
        }
    }
    auto created = accounts_.createDeviceAccount(*deviceID, now);
    if (!created) {
        log::info("Warning: cannot create a device account: {}", created.error().message());
        return Reply::error(503, "database unavailable");
    }
    return tokens_.issue(*created, true);
}

Reply DeviceSignIn::me(const Request& request) {
    auto account = tokens_.authenticate(request);
    if (!account) return account.error().reply().header("WWW-Authenticate", "Bearer");
    return Reply::json(json{{"id", account->publicID},
                            {"email", account->email},
                            {"name", account->name},
                            {"picture", account->picture},
                            {"created_at", isoTime(account->createdAt)},
                            {"is_anonymous", account->anonymous}});
}

Reply DeviceSignIn::signOut(const Request& request) {
    auto account = tokens_.authenticate(request);
    if (!account) return account.error().reply().header("WWW-Authenticate", "Bearer");
    if (auto revoked = tokens_.revoke(request); !revoked) return Reply::error(503, "database unavailable");
    return Reply::json(json{{"status", "signed out"}});
}

}  // namespace velmora::cloudservice
