#include "advisor/install.hpp"

#include <fmt/format.h>

#include "advisor/cli_assistants.hpp"
#include "core/log.hpp"
#include "core/text.hpp"
#include "platform/child_process.hpp"
#include "platform/paths.hpp"
#include "platform/process.hpp"

namespace velmora::advisor {
namespace {

constexpr size_t kMaxInstallOutput = 256 * 1024;

struct Terminal {
    const char* program;
    std::vector<std::string> before;  // arguments that precede the command
};

// The Debian alternative first, then the usual terminals of the common desktops.
const Terminal kTerminals[] = {
    {"x-terminal-emulator", {"-e"}}, {"gnome-terminal", {"--"}}, {"konsole", {"-e"}},
    {"xfce4-terminal", {"-x"}},      {"mate-terminal", {"-x"}},  {"lxterminal", {"-e"}},
    {"xterm", {"-e"}},
};

InstallResult failure(std::string message, bool needsNode) { return {false, std::move(message), false, needsNode}; }

}  // namespace

InstallResult InstallGeminiCLI(std::chrono::milliseconds timeout) {
    if (GeminiIsInstalled()) return {true, "Gemini CLI is already installed.", true, false};

    auto npm = platform::findExecutable("npm");
    if (!npm) {
        log::line("[Install] npm not found; Node.js is not installed automatically on linux");
        return failure(
            "Node.js is required but could not be installed automatically. Please install it from "
            "https://nodejs.org and try again.",
            true);
    }
    const auto home = platform::homeFolder();
    if (home.empty()) return failure("Failed to install Gemini CLI: HOME is not set", false);
    const std::filesystem::path prefix = home / ".local";

    log::info("[Install] npm found at {}", npm->string());
    log::info("[Install] Running npm install -g --prefix {} @google/gemini-cli ...", prefix.string());
    platform::ChildRun run;
    run.program = *npm;
    run.arguments = {"install", "-g", "--prefix", prefix.string(), "@google/gemini-cli"};
    run.workingDirectory = home;
    run.deadline = std::chrono::steady_clock::now() + timeout;
    run.maxErrorBytes = kMaxInstallOutput;
    std::string output;
    run.onOutputLine = [&](std::string_view line) {
        if (output.size() + line.size() < kMaxInstallOutput) {
            output.append(line);
            output.push_back('\n');
        }
        return true;
    };
    auto outcome = platform::runChild(run);

    std::string failureText;
    if (!outcome) {
        failureText = outcome.error().message();
    } else {
        output += outcome->errorText;
        using End = platform::ChildOutcome::End;
        if (outcome->end == End::TimedOut) failureText = "timed out after " + formatDuration(timeout);
        else if (outcome->end != End::Exited) failureText = "reading its output failed";
        else if (!outcome->exitText.empty()) failureText = outcome->exitText;
    }
    const std::string trimmed(text::trim(output));
    if (!failureText.empty()) {
        log::info("[Install] npm install failed: {}\n{}", failureText, trimmed);
        return failure(fmt::format("Failed to install Gemini CLI: {}", trimmed.empty() ? failureText : trimmed),
                       false);
    }
    log::info("[Install] npm install succeeded: {}", trimmed);
    if (GeminiIsInstalled()) return {true, "Gemini CLI installed successfully!", true, false};
    return failure("Installation completed but gemini command not found in PATH. Try restarting the app.", false);
}

Status AuthGeminiCLI() {
    auto gemini = platform::findExecutable("gemini");
    if (!gemini) return fail("gemini CLI not found in PATH");
    log::info("[Install] Opening terminal for Gemini auth ({})...", gemini->string());
    for (const auto& terminal : kTerminals) {
        auto program = platform::findExecutable(terminal.program);
        if (!program) continue;
        auto arguments = terminal.before;
        arguments.push_back(gemini->string());
        return platform::startDetached(*program, arguments);
    }
    return fail("no terminal emulator found to run gemini in");
}

}  // namespace velmora::advisor
