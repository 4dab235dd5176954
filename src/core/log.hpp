#pragma once
// The process-wide log: "YYYY/MM/DD HH:MM:SS message" to the debug log file and
// to standard error. Never put a secret in a message.

#include <filesystem>
#include <string_view>

#include <fmt/format.h>

namespace velmora::log {

// Empties (or creates) the log file in `folder` and starts writing to it; on
// failure writes "Log error: ..." to the failure file and keeps stderr only.
void setUp(const std::filesystem::path& folder);

// Writes one line; a line feed is added when the message lacks one.
void line(std::string_view message);

template <typename... Args>
void info(fmt::format_string<Args...> format, Args&&... args) {
    line(fmt::format(format, std::forward<Args>(args)...));
}

// Test hook: every line also goes to this sink (nullptr removes it).
using Sink = void (*)(std::string_view line, void* user);
void setTestSink(Sink sink, void* user);

}  // namespace velmora::log
