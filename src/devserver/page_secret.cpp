/*
 * Makes the per-run key with libsodium, checks a given key against it and builds the page address
 * that carries it.
 */
#include "devserver/page_secret.hpp"

#include <array>
#include <stdexcept>

#include <fmt/format.h>
#include <sodium.h>

namespace velmora::devserver {

PageSecret PageSecret::generate() {
    // Must run before randombytes_buf. It returns 1 when already initialised, so only negative
    // values are failures.
    if (sodium_init() < 0) throw std::runtime_error("the system's random generator cannot be used");
    std::array<unsigned char, 32> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    // 32 bytes become 64 digits, plus the terminating zero that sodium_bin2hex writes.
    std::array<char, bytes.size() * 2 + 1> hex{};
    sodium_bin2hex(hex.data(), hex.size(), bytes.data(), bytes.size());
    sodium_memzero(bytes.data(), bytes.size());
    return PageSecret(std::string(hex.data(), bytes.size() * 2));
}

bool PageSecret::accepts(std::string_view given) const {
    // The length is no secret: every key has 64 digits.
    if (text_.empty() || given.size() != text_.size()) return false;
    // Reads the same number of bytes from both sides, so the lengths must already be equal.
    return sodium_memcmp(given.data(), text_.data(), text_.size()) == 0;
}

std::string pageAddressWithSecret(std::string_view origin, const PageSecret& secret) {
    return fmt::format("{}/#{}={}", origin, kPageSecretFragment, secret.text());
}

}  // namespace velmora::devserver
