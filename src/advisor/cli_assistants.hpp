#pragma once
// The two command-line assistants the user may already have (Claude Code and
// the Gemini CLI), run once per question in print mode, without tools, and read
// through their line-delimited JSON output.

#include <chrono>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace velmora::advisor {

inline constexpr std::chrono::milliseconds kCLITimeout{90'000};

// Found on PATH. There is no WSL here, so nothing else is consulted.
bool ClaudeIsInstalled();
bool GeminiIsInstalled();
// Always false on this platform, without running anything.
bool isInstalledInWSL(std::string_view name);

// A stop request on `cancel` kills the assistant and ends the call at once.
Result<std::string> ClaudeExecuteWithTimeout(std::string_view prompt, std::chrono::milliseconds timeout,
                                             std::stop_token cancel = {});
Result<std::string> GeminiExecuteWithTimeout(std::string_view prompt, std::chrono::milliseconds timeout,
                                             std::stop_token cancel = {});

// What the output lines of one run amount to so far.
struct StreamAnswer {
    std::string text;
    std::optional<std::string> error;  // "claude error: ..." / "gemini error: ..."
};
// One output line; an undecodable line is logged and skipped.
void readClaudeLine(std::string_view line, StreamAnswer& answer);
void readGeminiLine(std::string_view line, StreamAnswer& answer);

// A duration as Go prints it: "1m30s", "2s", "1.5s", "250ms", "1h0m0s".
std::string formatDuration(std::chrono::milliseconds duration);

}  // namespace velmora::advisor
