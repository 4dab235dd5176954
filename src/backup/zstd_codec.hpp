#pragma once
// zstd frames in memory, with a bound on what a copy may decompress to.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace velmora::backup {

// Level 3 packs a 45 MB file to about 8 MB in about a second; higher levels
// gain a few per cent for several times the time on the load task.
inline constexpr int kCompressionLevel = 3;

Result<std::string> compress(std::string_view bytes, int level = kCompressionLevel);

// Refuses input that is not one whole zstd frame, and content beyond `limit` bytes.
Result<std::string> decompress(std::string_view frame, int64_t limit);

}  // namespace velmora::backup
