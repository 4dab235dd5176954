#pragma once
// Browser sign-in: the start page the program opens, the built-in e-mail and
// password form, the return from an OpenID Connect provider, and the
// redirect that hands the token to the program's loopback callback.

#include <expected>
#include <memory>
#include <string_view>

#include "cloudservice/accounts/account_store.hpp"
#include "cloudservice/accounts/sign_in_store.hpp"
#include "cloudservice/accounts/tokens.hpp"
#include "cloudservice/config.hpp"
#include "cloudservice/http/reply.hpp"
#include "cloudservice/http/request.hpp"
#include "core/clock.hpp"

namespace velmora::cloudservice {

class OidcProvider;

class BrowserSignIn {
public:
    BrowserSignIn(const Config& config, AccountStore& accounts, SignInStore& signIns, Tokens& tokens,
                  const Clock& clock);
    ~BrowserSignIn();
    BrowserSignIn(const BrowserSignIn&) = delete;
    BrowserSignIn& operator=(const BrowserSignIn&) = delete;

    // Whether an OpenID Connect provider signs people in; else the built-in
    // form does.
    bool throughProvider() const { return oidc_ != nullptr; }

    Reply start(const Request& request);
    Reply submitForm(const Request& request);
    Reply providerReturn(const Request& request);

private:
    Reply finish(const AuthFlow& flow, const Account& account);
    Reply backToProgram(const AuthFlow& flow, std::string_view key, std::string_view value, bool clearCookie);
    bool sameBrowser(const Request& request, const AuthFlow& flow) const;
    // The sign-in flow `id` names, still open and begun in this browser, or
    // the page that says why not (`expired` when it is gone).
    std::expected<AuthFlow, Reply> openFlow(const Request& request, std::string_view id, int64_t now,
                                            std::string_view expired);

    const Config& config_;
    AccountStore& accounts_;
    SignInStore& signIns_;
    Tokens& tokens_;
    const Clock& clock_;
    std::unique_ptr<OidcProvider> oidc_;
};

}  // namespace velmora::cloudservice
