#include "advisor/cli_assistants.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/log.hpp"
#include "core/text.hpp"
#include "platform/child_process.hpp"
#include "platform/environment.hpp"
#include "platform/files.hpp"

namespace velmora::advisor {

using nlohmann::json;

namespace {

// An answer is prose; a run printing more than this is stopped.
constexpr size_t kMaxAnswerBytes = 16 * 1024 * 1024;

std::string trimmed(std::string_view value) { return std::string(text::trim(value)); }

std::string stringAt(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return {};
    return it->get<std::string>();
}

struct Assistant {
    std::string_view name;          // executable and message prefix
    std::string_view label;         // "Claude" / "Gemini" in log lines
    std::string_view notFound;
    std::string_view failedPrefix;  // "claude code failed" / "gemini CLI failed"
    bool logFailures;
    void (*readLine)(std::string_view, StreamAnswer&);
    std::vector<std::string> (*arguments)(std::string_view prompt);
    // The environment variables of its own sign-in that it gets besides the basics.
    std::initializer_list<std::string_view> ownVariables;
    // Files it reads from its working folder, written there before each run.
    std::initializer_list<std::pair<std::string_view, std::string_view>> workspaceFiles;
};

// An answer is all the assistant may give: no file, shell, web or MCP tool.
std::vector<std::string> claudeArguments(std::string_view prompt) {
    return {"-p", "--output-format", "stream-json", "--verbose", "--tools", "", "--strict-mcp-config",
            std::string(prompt)};
}
std::vector<std::string> geminiArguments(std::string_view prompt) {
    return {"-p",          std::string(prompt), "--output-format",           "stream-json",
            "--approval-mode", "default",       "--extensions",              "none",
            "--allowed-mcp-server-names", "velmora-none"};
}

// The Gemini CLI's settings for its working folder: every built-in tool off.
constexpr std::string_view kGeminiWorkspaceSettings = R"({
  "tools": {
    "exclude": ["read_file", "read_many_files", "list_directory", "glob", "search_file_content", "grep",
                "run_shell_command", "write_file", "replace", "web_fetch", "google_web_search", "save_memory",
                "write_todos"]
  }
}
)";

const Assistant kClaude{"claude", "Claude", "Claude Code CLI not found in PATH or WSL", "claude code failed", true,
                        &readClaudeLine, &claudeArguments, {"ANTHROPIC_API_KEY", "ANTHROPIC_BASE_URL",
                                                            "CLAUDE_CONFIG_DIR"}, {}};
const Assistant kGemini{"gemini", "Gemini", "Gemini CLI not found in PATH or WSL", "gemini CLI failed", false,
                        &readGeminiLine, &geminiArguments,
                        {"GEMINI_API_KEY", "GOOGLE_API_KEY", "GOOGLE_CLOUD_PROJECT", "GOOGLE_CLOUD_LOCATION",
                         "GOOGLE_GENAI_USE_VERTEXAI", "GOOGLE_APPLICATION_CREDENTIALS"},
                        {{".gemini/settings.json", kGeminiWorkspaceSettings}}};

// What every assistant needs to run and reach its service: where it is
// installed and signed in, the language, the proxy. No other provider's key.
constexpr std::string_view kBasicVariables[] = {
    "PATH",        "HOME",       "USER",        "LOGNAME",     "LANG",        "LC_ALL",
    "TMPDIR",      "TZ",         "HTTPS_PROXY", "HTTP_PROXY",  "NO_PROXY",    "https_proxy",
    "http_proxy",  "no_proxy",   "SSL_CERT_FILE", "SSL_CERT_DIR", "NODE_EXTRA_CA_CERTS",
    "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR",
};

std::vector<std::string> assistantEnvironment(const Assistant& assistant) {
    std::vector<std::string> environment;
    auto add = [&](std::string_view name) {
        const std::string key(name);
        if (auto value = platform::environmentValue(key.c_str()); !value.empty())
            environment.push_back(key + "=" + value);
    };
    for (auto name : kBasicVariables) add(name);
    for (auto name : assistant.ownVariables) add(name);
    return environment;
}

Status prepareWorkspace(const Assistant& assistant, const std::filesystem::path& folder) {
    for (const auto& [relative, content] : assistant.workspaceFiles) {
        const auto file = folder / std::string(relative);
        std::error_code error;
        std::filesystem::create_directories(file.parent_path(), error);
        if (auto written = platform::writeFileDurably(file, content, {.mode = 0600}); !written) return written;
    }
    return {};
}

Result<std::string> execute(const Assistant& assistant, std::string_view prompt, std::chrono::milliseconds timeout,
                            std::stop_token cancel) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const auto timedOut = [&] {
        return fail(fmt::format("{} execution timed out after {}", assistant.name, formatDuration(timeout)));
    };

    auto program = platform::findExecutable(assistant.name);
    // Without WSL there is no second place to look.
    if (!program) return fail(std::string(assistant.notFound));
    log::info("{} execute - native path: {}, prompt length: {}", assistant.label, program->string(), prompt.size());

    // A fresh empty folder as its working folder: nothing of the player's
    // files is within its reach, whatever the prompt asks of it.
    auto workspace = platform::ScratchFolder::create("velmora-assistant");
    if (!workspace) return failWrapped(fmt::format("failed to start {}", assistant.name), workspace.error());
    if (auto prepared = prepareWorkspace(assistant, workspace->path()); !prepared)
        return failWrapped(fmt::format("failed to start {}", assistant.name), prepared.error());

    platform::ChildRun run;
    run.program = *program;
    run.arguments = assistant.arguments(prompt);
    run.workingDirectory = workspace->path();
    run.environment = assistantEnvironment(assistant);
    run.deadline = deadline;
    run.cancel = std::move(cancel);
    StreamAnswer answer;
    bool tooMuch = false;
    run.onOutputLine = [&](std::string_view line) {
        if (line.empty()) return true;
        assistant.readLine(line, answer);
        if (answer.text.size() > kMaxAnswerBytes) {
            tooMuch = true;
            return false;
        }
        return true;
    };

    auto outcome = platform::runChild(run);
    if (!outcome) return failWrapped(fmt::format("failed to start {}", assistant.name), outcome.error());

    using End = platform::ChildOutcome::End;
    switch (outcome->end) {
        case End::TimedOut:
            return timedOut();
        case End::Cancelled:
            return fail(fmt::format("{} execution cancelled", assistant.name));
        case End::LineTooLong:
            return fail("error reading stdout: token too long");
        case End::ReadFailed:
            return fail("error reading stdout: " + outcome->readError);
        case End::Stopped:
            if (tooMuch) return fail(fmt::format("error reading stdout: answer larger than {} bytes", kMaxAnswerBytes));
            return fail("error reading stdout: stopped");
        case End::Exited:
            break;
    }
    if (answer.error) return fail(*answer.error);

    if (!outcome->exitText.empty()) {
        if (std::chrono::steady_clock::now() >= deadline) return timedOut();
        const std::string errorText = trimmed(outcome->errorText);
        if (assistant.logFailures) {
            log::info("{} failed - exit error: {}", assistant.label, outcome->exitText);
            log::info("{} failed - stderr: {}", assistant.label, errorText);
            log::info("{} failed - stdout collected: {}", assistant.label, trimmed(answer.text));
        }
        if (errorText.empty()) return fail(fmt::format("{}: {}", assistant.failedPrefix, outcome->exitText));
        return fail(fmt::format("{}: {}\nstderr: {}", assistant.failedPrefix, outcome->exitText, errorText));
    }

    std::string result = trimmed(answer.text);
    if (result.empty()) return fail(fmt::format("{} returned empty response", assistant.name));
    return result;
}

}  // namespace

bool isInstalledInWSL(std::string_view) { return false; }

bool ClaudeIsInstalled() { return platform::findExecutable("claude").has_value() || isInstalledInWSL("claude"); }
bool GeminiIsInstalled() { return platform::findExecutable("gemini").has_value() || isInstalledInWSL("gemini"); }

Result<std::string> ClaudeExecuteWithTimeout(std::string_view prompt, std::chrono::milliseconds timeout,
                                             std::stop_token cancel) {
    return execute(kClaude, prompt, timeout, std::move(cancel));
}

Result<std::string> GeminiExecuteWithTimeout(std::string_view prompt, std::chrono::milliseconds timeout,
                                             std::stop_token cancel) {
    return execute(kGemini, prompt, timeout, std::move(cancel));
}

void readClaudeLine(std::string_view line, StreamAnswer& answer) {
    try {
        const json message = json::parse(line);
        if (!message.is_object()) throw json::type_error::create(302, "line is not an object", &message);
        const std::string type = stringAt(message, "type");
        if (type == "assistant") {
            auto body = message.find("message");
            if (body == message.end() || !body->is_object()) return;
            auto content = body->find("content");
            if (content == body->end() || !content->is_array()) return;
            for (const auto& element : *content) {
                if (!element.is_object() || stringAt(element, "type") != "text") continue;
                answer.text += stringAt(element, "text");
            }
        } else if (type == "result") {
            std::string result = stringAt(message, "result");
            if (!result.empty()) answer.text = std::move(result);
        } else if (type == "error") {
            std::string text = stringAt(message, "result");
            answer.error = text.empty() ? "unknown claude error" : "claude error: " + text;
            log::info("Claude error: {}", text.empty() ? "unknown claude error" : text);
        }
    } catch (const json::exception& e) {
        log::info("Warning: failed to parse Claude stream message: {}", e.what());
    }
}

void readGeminiLine(std::string_view line, StreamAnswer& answer) {
    try {
        const json message = json::parse(line);
        if (!message.is_object()) throw json::type_error::create(302, "line is not an object", &message);
        const std::string type = stringAt(message, "type");
        if (type == "message") {
            if (stringAt(message, "role") == "assistant") answer.text += stringAt(message, "content");
        } else if (type == "error") {
            std::string text;
            auto error = message.find("error");
            if (error != message.end() && error->is_object()) text = stringAt(*error, "message");
            answer.error = text.empty() ? "unknown gemini error" : "gemini error: " + text;
            log::info("Gemini error: {}", text.empty() ? "unknown gemini error" : text);
        }
    } catch (const json::exception& e) {
        log::info("Warning: failed to parse Gemini stream message: {}", e.what());
    }
}

std::string formatDuration(std::chrono::milliseconds duration) {
    int64_t ms = duration.count();
    if (ms == 0) return "0s";
    std::string sign = ms < 0 ? "-" : "";
    if (ms < 0) ms = -ms;
    if (ms < 1000) return fmt::format("{}{}ms", sign, ms);
    const int64_t hours = ms / 3'600'000;
    const int64_t minutes = ms / 60'000 % 60;
    const int64_t seconds = ms / 1000 % 60;
    const int64_t fraction = ms % 1000;
    std::string secondsText = std::to_string(seconds);
    if (fraction != 0) {
        std::string digits = fmt::format("{:03}", fraction);
        while (digits.back() == '0') digits.pop_back();
        secondsText += "." + digits;
    }
    if (hours > 0) return fmt::format("{}{}h{}m{}s", sign, hours, minutes, secondsText);
    if (minutes > 0) return fmt::format("{}{}m{}s", sign, minutes, secondsText);
    return fmt::format("{}{}s", sign, secondsText);
}

}  // namespace velmora::advisor
