#pragma once
// The OpenID Connect provider an operator may set for browser sign-in.

#include <string>

namespace velmora::cloudservice {

struct OidcSettings {
    std::string issuer;  // e.g. https://accounts.google.com
    std::string clientID;
    std::string clientSecret;
    bool configured() const { return !issuer.empty(); }
};

}  // namespace velmora::cloudservice
