#pragma once
// Browser sign-in through an OpenID Connect provider (Google or any other):
// the authorization-code flow with PKCE, state and nonce. The ID token comes
// straight from the provider's token endpoint over the connection this
// service opened, so its claims are checked (issuer, audience, expiry, nonce)
// without verifying its signature, as OpenID Connect Core 3.1.3.7 allows.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "cloudservice/accounts/oidc_settings.hpp"
#include "core/result.hpp"

namespace velmora::cloudservice {

struct OidcIdentity {
    std::string subject;
    std::string email;
    std::string name;
    std::string picture;
};

class OidcProvider {
public:
    // `returnAddress` is this service's callback as registered at the provider.
    OidcProvider(OidcSettings settings, std::string returnAddress);

    const std::string& issuer() const { return settings_.issuer; }

    // Where to send the browser; fails when the provider's discovery document
    // cannot be read.
    Result<std::string> authorizationURL(std::string_view state, std::string_view nonce,
                                         std::string_view codeChallenge);
    // Trades the code for the person's identity.
    Result<OidcIdentity> finish(std::string_view code, std::string_view verifier, std::string_view nonce,
                                int64_t now);

private:
    struct Endpoints {
        std::string authorization;
        std::string token;
        std::string userinfo;
        bool basicAuth = true;
    };
    Result<Endpoints> endpoints();

    OidcSettings settings_;
    std::string returnAddress_;
    std::mutex mutex_;
    std::optional<Endpoints> endpoints_;
};

// True for https addresses, and for http on the loopback interface (a
// provider on the same machine, as in tests).
bool acceptableProviderURL(std::string_view url);

}  // namespace velmora::cloudservice
