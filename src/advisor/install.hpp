#pragma once
// Installing the Gemini CLI with npm into the user's own prefix, and opening a
// terminal in which the user signs in to it.

#include <chrono>
#include <filesystem>

#include "advisor/chat_response.hpp"
#include "core/result.hpp"

namespace velmora::advisor {

// Never uses sudo: the package goes under ~/.local (its command in
// ~/.local/bin). Without npm the answer asks for Node.js.
InstallResult InstallGeminiCLI(std::chrono::milliseconds timeout = std::chrono::minutes(10));

// Starts the user's terminal emulator running `gemini` and returns at once.
Status AuthGeminiCLI();

}  // namespace velmora::advisor
