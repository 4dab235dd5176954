#pragma once
// The one adapter from a system error number (errno, or a std::error_code of
// the system) to an Error: "<context>: <the system's text>", the system's text
// kept as the cause.

#include <filesystem>
#include <string_view>
#include <system_error>

#include "core/result.hpp"

namespace velmora::platform {

Error errnoError(std::string_view context, int error);
Error errnoError(std::string_view context, const std::error_code& error);
// "<action> <path>: <the system's text>". The path goes by reference, so
// passing `errno` beside it is safe: nothing is formatted before it is read.
Error errnoError(std::string_view action, const std::filesystem::path& path, int error);
Error errnoError(std::string_view action, const std::filesystem::path& path, const std::error_code& error);

}  // namespace velmora::platform
