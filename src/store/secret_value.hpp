#pragma once
// How secret settings are written in the settings table: a marker followed by
// the Base64 text of the sealed bytes. Values without the marker were written
// in the clear by earlier versions.

#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "platform/secret_store.hpp"

namespace velmora::store {

inline constexpr std::string_view kProtectedMarker = "velmora-protected:v1:";

Result<std::string> protectValue(platform::SecretProtector& protector, std::string_view plain);

// The plain value of a stored one: unmarked values as they are; nullopt when
// a marked value cannot be unsealed.
std::optional<std::string> unprotectValue(platform::SecretProtector& protector, std::string_view stored);

}  // namespace velmora::store
