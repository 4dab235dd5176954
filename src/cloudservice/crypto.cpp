/*
 * Wraps libsodium's random, hash, base64 and password functions so that callers pass and get
 * ordinary strings. Random tokens and PKCE challenges turn raw bytes into text through one base64
 * helper, which the URL-safe and the standard form share. hashPassword and verifyPassword each
 * hold one of two semaphore slots while they work. ready() has to succeed before the rest is used,
 * since nothing else here initialises the library.
 */
#include "cloudservice/crypto.hpp"

#include <sodium.h>

#include <array>
#include <mutex>
#include <semaphore>

namespace velmora::cloudservice::crypto {
namespace {

std::counting_semaphore<2> hashing(2);

// Holds one slot for its lifetime, so an early return gives it back too; a third caller blocks in
// the constructor until one of the first two ends.
struct HashTurn {
    HashTurn() { hashing.acquire(); }
    ~HashTurn() { hashing.release(); }
};

// Built once, on first use, from a random token that is then dropped, so there is no known
// password for it. The limits equal those of hashPassword, which makes a check against it cost the
// same.
const std::string& dummyHash() {
    static const std::string hash = [] {
        std::array<char, crypto_pwhash_STRBYTES> out{};
        const std::string filler = randomToken();
        if (crypto_pwhash_str_alg(out.data(), filler.data(), filler.size(),
                                  crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                                  crypto_pwhash_ALG_ARGON2ID13) != 0) {
            return std::string();
        }
        return std::string(out.data());
    }();
    return hash;
}

std::string base64(std::string_view bytes, int variant) {
    // The encoded length includes a closing zero: 32 bytes without padding need 44, and the resize
    // below trims that to 43.
    std::string out(sodium_base64_encoded_len(bytes.size(), variant), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), variant);
    out.resize(std::char_traits<char>::length(out.c_str()));
    return out;
}

}  // namespace

bool ready() {
    // sodium_init gives 1 when the library is already initialised, so only a negative value means
    // failure.
    static const bool ok = sodium_init() >= 0;
    return ok;
}

std::string randomToken() {
    std::array<unsigned char, 32> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    return base64url(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string tokenHash(std::string_view token) {
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(token.data()), token.size());
    std::array<char, crypto_hash_sha256_BYTES * 2 + 1> hex{};
    sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
    return std::string(hex.data());
}

std::string pkceChallenge(std::string_view verifier) {
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(verifier.data()),
                       verifier.size());
    return base64url(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

std::string base64url(std::string_view bytes) {
    return base64(bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
}

Result<std::string> fromBase64url(std::string_view text) {
    while (!text.empty() && text.back() == '=') text.remove_suffix(1);
    // Four characters carry three bytes, so a buffer as long as the text is enough: 43 characters
    // fill 32 bytes.
    std::string out(text.size(), '\0');
    size_t length = 0;
    // With no ignore set and no end pointer, a character outside the alphabet, even a line break,
    // fails the decoding instead of ending it early.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                          nullptr, &length, nullptr, sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0) {
        return fail("invalid base64url text");
    }
    out.resize(length);
    return out;
}

std::string basicAuthorization(std::string_view credentials) {
    return "Basic " + base64(credentials, sodium_base64_VARIANT_ORIGINAL);
}

bool sameSecret(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    return a.empty() || sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

Result<std::string> hashPassword(std::string_view password) {
    HashTurn turn;
    std::array<char, crypto_pwhash_STRBYTES> out{};
    if (crypto_pwhash_str_alg(out.data(), password.data(), password.size(),
                              crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                              crypto_pwhash_ALG_ARGON2ID13) != 0) {
        return fail("cannot hash the password: out of memory");
    }
    return std::string(out.data());
}

bool verifyPassword(std::string_view stored, std::string_view password) {
    // The text must leave room for the closing zero, which the zero-filled array supplies.
    if (stored.empty() || stored.size() >= crypto_pwhash_STRBYTES) return false;
    std::array<char, crypto_pwhash_STRBYTES> text{};
    std::copy(stored.begin(), stored.end(), text.begin());
    HashTurn turn;
    return crypto_pwhash_str_verify(text.data(), password.data(), password.size()) == 0;
}

void verifyNothing(std::string_view password) {
    const std::string& hash = dummyHash();
    if (!hash.empty()) (void)verifyPassword(hash, password);
}

}  // namespace velmora::cloudservice::crypto
