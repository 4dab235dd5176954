#include "updater/minisign.hpp"

#include <cstring>
#include <vector>

#include <sodium.h>

#include "core/text.hpp"

namespace velmora::updater {
namespace {

constexpr std::string_view untrustedPrefix = "untrusted comment:";
constexpr std::string_view trustedPrefix = "trusted comment: ";
constexpr size_t signatureBytes = crypto_sign_BYTES;  // 64

Status ensureSodium() {
    if (sodium_init() < 0) return fail("failed to initialise libsodium");
    return {};
}

Result<std::vector<uint8_t>> decodeBase64(std::string_view text) {
    std::vector<uint8_t> out(text.size());
    size_t length = 0;
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0)
        return fail("invalid base64");
    out.resize(length);
    return out;
}

// The lines of a small text file, without their line ends ("\n" or "\r\n").
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

}  // namespace

Result<MinisignPublicKey> parseMinisignPublicKey(std::string_view text) {
    std::string_view keyLine;
    for (auto line : splitLines(text)) {
        line = text::trim(line);
        if (line.empty() || line.starts_with(untrustedPrefix)) continue;
        keyLine = line;
        break;
    }
    if (keyLine.empty()) return fail("invalid public key: empty");
    if (auto ready = ensureSodium(); !ready) return fail(ready.error());
    auto raw = decodeBase64(keyLine);
    if (!raw || raw->size() != 2 + 8 + 32) return fail("invalid public key: not a minisign public key");
    if ((*raw)[0] != 'E' || (*raw)[1] != 'd') return fail("invalid public key: unsupported algorithm");

    MinisignPublicKey key;
    std::memcpy(key.keyId.data(), raw->data() + 2, key.keyId.size());
    std::memcpy(key.key.data(), raw->data() + 10, key.key.size());
    return key;
}

Result<std::string> verifyMinisign(const MinisignPublicKey& publicKey, std::string_view signatureFile,
                                   std::string_view data) {
    if (auto ready = ensureSodium(); !ready) return fail(ready.error());
    auto lines = splitLines(signatureFile);
    if (lines.size() < 4 || !lines[0].starts_with(untrustedPrefix) || !lines[2].starts_with(trustedPrefix))
        return fail("invalid signature file");

    auto signature = decodeBase64(text::trim(lines[1]));
    if (!signature || signature->size() != 2 + 8 + signatureBytes) return fail("invalid signature file");
    bool prehashed;
    if ((*signature)[0] == 'E' && (*signature)[1] == 'd') {
        prehashed = false;
    } else if ((*signature)[0] == 'E' && (*signature)[1] == 'D') {
        prehashed = true;
    } else {
        return fail("unsupported signature algorithm");
    }
    if (std::memcmp(signature->data() + 2, publicKey.keyId.data(), publicKey.keyId.size()) != 0)
        return fail("signature was made with a different key");
    const uint8_t* sig = signature->data() + 10;

    int verified;
    if (prehashed) {
        std::array<uint8_t, crypto_generichash_BYTES_MAX> digest{};  // BLAKE2b-512
        crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const uint8_t*>(data.data()),
                           data.size(), nullptr, 0);
        verified = crypto_sign_verify_detached(sig, digest.data(), digest.size(), publicKey.key.data());
    } else {
        verified = crypto_sign_verify_detached(sig, reinterpret_cast<const uint8_t*>(data.data()), data.size(),
                                               publicKey.key.data());
    }
    if (verified != 0) return fail("signature verification failed");

    std::string_view trustedComment = lines[2].substr(trustedPrefix.size());
    auto globalSignature = decodeBase64(text::trim(lines[3]));
    if (!globalSignature || globalSignature->size() != signatureBytes) return fail("invalid signature file");
    std::vector<uint8_t> signedComment(sig, sig + signatureBytes);
    signedComment.insert(signedComment.end(), trustedComment.begin(), trustedComment.end());
    if (crypto_sign_verify_detached(globalSignature->data(), signedComment.data(), signedComment.size(),
                                    publicKey.key.data()) != 0)
        return fail("trusted comment signature verification failed");
    return std::string(trustedComment);
}

}  // namespace velmora::updater
