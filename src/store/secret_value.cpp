#include "store/secret_value.hpp"

#include <sodium.h>

namespace velmora::store {
namespace {

constexpr int kVariant = sodium_base64_VARIANT_ORIGINAL;

std::string toBase64(std::string_view bytes) {
    std::string out(sodium_base64_encoded_len(bytes.size(), kVariant), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      kVariant);
    out.resize(out.size() - 1);  // the terminating NUL
    return out;
}

std::optional<std::string> fromBase64(std::string_view text) {
    std::string out(text.size() / 4 * 3 + 3, '\0');
    size_t length = 0;
    const char* end = nullptr;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                          &length, &end, kVariant) != 0 ||
        end != text.data() + text.size()) {
        return std::nullopt;
    }
    out.resize(length);
    return out;
}

}  // namespace

Result<std::string> protectValue(platform::SecretProtector& protector, std::string_view plain) {
    auto sealed = protector.protect(plain);
    if (!sealed) return fail(sealed.error());
    return std::string(kProtectedMarker) + toBase64(*sealed);
}

std::optional<std::string> unprotectValue(platform::SecretProtector& protector, std::string_view stored) {
    if (!stored.starts_with(kProtectedMarker)) return std::string(stored);
    auto sealed = fromBase64(stored.substr(kProtectedMarker.size()));
    if (!sealed) return std::nullopt;
    auto plain = protector.unprotect(*sealed);
    if (!plain) return std::nullopt;
    return std::move(*plain);
}

}  // namespace velmora::store
