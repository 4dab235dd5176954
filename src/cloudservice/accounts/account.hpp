#pragma once
// An account of the service, as the other areas see who made a request, and
// a browser sign-in under way.

#include <cstdint>
#include <string>

namespace velmora::cloudservice {

struct Account {
    int64_t id = 0;
    std::string publicID;
    bool anonymous = true;
    std::string email;
    std::string name;
    std::string picture;
    int64_t createdAt = 0;
};

// A browser sign-in between its start page and its end.
struct AuthFlow {
    std::string id;        // also the OpenID Connect state
    std::string csrfHash;  // hash of the secret in the browser's cookie
    std::string redirect;  // the program's loopback callback address
    std::string deviceID;  // whose anonymous account joins the user's
    std::string codeVerifier;
    std::string nonce;
    int64_t expiresAt = 0;
    std::string clientState;  // the program's sign-in state, handed back with the token
};

}  // namespace velmora::cloudservice
