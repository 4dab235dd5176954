#pragma once
// Secrets of the service, all from libsodium: random tokens, their stored
// hashes, and password hashes (Argon2id).

#include <string>
#include <string_view>

#include "core/result.hpp"

namespace velmora::cloudservice::crypto {

// Initialises libsodium; false when the system offers no randomness.
bool ready();

// 256 random bits as URL-safe base64 without padding (43 characters).
std::string randomToken();

// What the database keeps of a token: its SHA-256 in lower-case hex.
std::string tokenHash(std::string_view token);

// The PKCE challenge of a verifier: URL-safe base64 of its SHA-256.
std::string pkceChallenge(std::string_view verifier);

// URL-safe base64 without padding, both ways; decoding accepts padding.
std::string base64url(std::string_view bytes);
Result<std::string> fromBase64url(std::string_view text);

// The value of an HTTP Basic Authorization header: "Basic " and the standard
// base64 (with padding) of `credentials` ("user:password").
std::string basicAuthorization(std::string_view credentials);

// Equal texts, compared in time independent of where they differ.
bool sameSecret(std::string_view a, std::string_view b);

// Argon2id with libsodium's interactive limits. At most two hashes run at
// once, so a burst of sign-ins cannot take the memory of the machine.
Result<std::string> hashPassword(std::string_view password);
bool verifyPassword(std::string_view stored, std::string_view password);
// Spends the time of one verification, so unknown e-mail addresses answer as
// slowly as known ones.
void verifyNothing(std::string_view password);

}  // namespace velmora::cloudservice::crypto
