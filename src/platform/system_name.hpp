#pragma once
// The system and processor this build is for, by the names the update
// manifest and the log use.

#include <string_view>

namespace velmora::platform {

#if defined(__linux__)
inline constexpr std::string_view kSystemName = "linux";
#elif defined(_WIN32)
inline constexpr std::string_view kSystemName = "windows";
#elif defined(__APPLE__)
inline constexpr std::string_view kSystemName = "darwin";
#else
inline constexpr std::string_view kSystemName = "unknown";
#endif

#if defined(__x86_64__) || defined(_M_X64)
inline constexpr std::string_view kProcessorName = "amd64";
#elif defined(__aarch64__) || defined(_M_ARM64)
inline constexpr std::string_view kProcessorName = "arm64";
#else
inline constexpr std::string_view kProcessorName = "unknown";
#endif

}  // namespace velmora::platform
