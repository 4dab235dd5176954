#pragma once
// Per-user protection of secret values (sign-in token, API keys). Sealed bytes
// open only with a key bound to the current user: on Linux a key kept by the
// Secret Service, or, where none answers, a key in a file only the user reads.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace velmora::platform {

class SecretProtector {
public:
    virtual ~SecretProtector() = default;
    // Opaque sealed bytes for `plain`.
    virtual Result<std::string> protect(std::string_view plain) = 0;
    // The plain text, or an error when the bytes were sealed with another key
    // or are damaged.
    virtual Result<std::string> unprotect(std::string_view sealed) = 0;
};

// Seals with a random key kept in `keyFile` (mode 0600), created on first use.
std::shared_ptr<SecretProtector> keyFileProtector(std::filesystem::path keyFile);

// The fallback key file: <data>/velmora/secret.key (empty when no data folder
// can be named).
std::filesystem::path defaultKeyFile();

// Seals with a key kept by the Secret Service when one answers within
// `timeout`, else with the key file. The choice is made on first use.
std::shared_ptr<SecretProtector> userSecretProtector(std::filesystem::path keyFile = defaultKeyFile(),
                                                     std::chrono::milliseconds timeout = std::chrono::seconds(5));

}  // namespace velmora::platform
