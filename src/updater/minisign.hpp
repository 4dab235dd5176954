#pragma once
// Verification of minisign (Ed25519) signatures, as the minisign tool does it:
// the legacy "Ed" algorithm signs the file itself, the prehashed "ED" algorithm
// signs its BLAKE2b-512 digest; the key id must match and the global signature
// must cover the signature and the trusted comment.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace velmora::updater {

struct MinisignPublicKey {
    std::array<uint8_t, 8> keyId{};
    std::array<uint8_t, 32> key{};
};

// Accepts the base64 key line alone or the whole public key file (with its
// "untrusted comment:" line).
Result<MinisignPublicKey> parseMinisignPublicKey(std::string_view text);

// Checks `signatureFile` (the text of a .minisig file) against `data`. On
// success answers the trusted comment.
Result<std::string> verifyMinisign(const MinisignPublicKey& publicKey, std::string_view signatureFile,
                                   std::string_view data);

}  // namespace velmora::updater
