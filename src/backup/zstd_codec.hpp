#pragma once
// zstd frames in memory, with a bound on what a copy may decompress to.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace velmora::backup {

inline constexpr int kCompressionLevel = 6;

Result<std::string> compress(std::string_view bytes, int level = kCompressionLevel);

// Refuses input that is not one whole zstd frame, and content beyond `limit` bytes.
Result<std::string> decompress(std::string_view frame, int64_t limit);

}  // namespace velmora::backup
