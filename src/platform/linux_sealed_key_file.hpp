#pragma once
// Sealing with libsodium (XSalsa20-Poly1305, random nonce) under a 32-byte
// user key, and the key file that keeps such a key where no Secret Service
// answers. Internal to the platform layer.

#include <array>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "platform/secret_store.hpp"

namespace velmora::platform::detail {

class SecretKey {
public:
    static constexpr size_t kSize = 32;
    SecretKey();  // random
    ~SecretKey();
    SecretKey(const SecretKey& other);
    SecretKey& operator=(const SecretKey& other);
    // nullopt unless `bytes` holds exactly kSize bytes.
    static std::optional<SecretKey> fromBytes(std::string_view bytes);

    const unsigned char* data() const { return bytes_.data(); }
    std::string_view view() const { return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()}; }

private:
    std::array<unsigned char, kSize> bytes_{};
};

std::string seal(const SecretKey& key, std::string_view plain);
// nullopt when `sealed` was not made with `key` or is damaged.
std::optional<std::string> open(const SecretKey& key, std::string_view sealed);

// Reads the key in `file`, creating the file (mode 0600, folders 0700) with a
// new random key when it does not exist.
Result<SecretKey> loadOrCreateKeyFile(const std::filesystem::path& file);
// Reads the key in `file` without creating anything.
Result<SecretKey> readKeyFile(const std::filesystem::path& file);

// The keys a protector uses: the first seals, every one is tried to open.
using KeyRing = std::vector<SecretKey>;

// A protector whose keys are found on first use (and looked for again after a
// failure).
class SealingProtector final : public SecretProtector {
public:
    explicit SealingProtector(std::function<Result<KeyRing>()> findKeys) : findKeys_(std::move(findKeys)) {}
    Result<std::string> protect(std::string_view plain) override;
    Result<std::string> unprotect(std::string_view sealed) override;

private:
    Result<KeyRing> keys();

    std::mutex mutex_;
    std::function<Result<KeyRing>()> findKeys_;
    std::optional<KeyRing> keys_;
};

}  // namespace velmora::platform::detail
