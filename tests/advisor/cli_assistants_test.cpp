#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include "advisor/cli_assistants.hpp"
#include "advisor/fake_assistants.hpp"
#include "support/temp_dir.hpp"

namespace velmora::advisor {
namespace {

using velmora::testing::readFile;
using namespace std::chrono_literals;
using testing::FakeAssistants;

TEST(CLIAssistants, ClaudeRunsInPrintModeAndTheResultLineReplaces) {
    FakeAssistants fake;
    fake.install("claude", "echo '{\"type\":\"system\",\"subtype\":\"init\"}'\n"
                           "echo '{\"type\":\"assistant\",\"message\":{\"content\":[{\"type\":\"text\",\"text\":\"part one\"}]}}'\n"
                           "echo '{\"type\":\"assistant\",\"message\":{\"content\":[{\"type\":\"text\",\"text\":\"part two\"}]}}'\n"
                           "echo '{\"type\":\"result\",\"result\":\"final answer\"}'");
    EXPECT_TRUE(ClaudeIsInstalled());
    EXPECT_FALSE(GeminiIsInstalled());
    auto answer = ClaudeExecuteWithTimeout("p", 30s);
    ASSERT_TRUE(answer) << answer.error().message();
    EXPECT_EQ(*answer, "final answer");
}

// A prompt may carry text planted by other players: the assistant gets no tool
// to act on it, nothing of the player's files around it, and no other
// provider's key.
TEST(CLIAssistants, AssistantsRunWithoutToolsInAnEmptyFolderWithAMinimalEnvironment) {
    struct Case {
        const char* name;
        std::string arguments;  // each followed by "|"
        const char* ownKey;
        std::string entries;  // what its folder holds
    };
    const std::string prompt = "what's the \"best\" farm?; rm -rf $HOME";
    const Case cases[] = {
        {"claude", "-p|--output-format|stream-json|--verbose|--tools||--strict-mcp-config|" + prompt + "|",
         "ANTHROPIC_API_KEY", ""},
        {"gemini",
         "-p|" + prompt + "|--output-format|stream-json|--approval-mode|default|--extensions|none|"
                          "--allowed-mcp-server-names|velmora-none|",
         "GEMINI_API_KEY", ".gemini\n"},
    };
    ::setenv("ANTHROPIC_API_KEY", "sk-ant-own", 1);
    ::setenv("GEMINI_API_KEY", "gemini-own", 1);
    ::setenv("OPENAI_API_KEY", "sk-openai-other", 1);
    ::setenv("GROQ_API_KEY", "gsk-other", 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeAssistants fake;
        const auto args = fake.file("args");
        const auto dir = fake.file("dir");
        const auto entries = fake.file("entries");
        const auto settings = fake.file("settings");
        const auto environment = fake.file("environment");
        // Shell built-ins only: the stand-in's PATH holds nothing else.
        fake.install(c.name, "for a in \"$@\"; do printf '%s|' \"$a\" >> '" + args.string() + "'; done\n"
                             "pwd > '" + dir.string() + "'\n"
                             "for f in * .[!.]*; do [ -e \"$f\" ] && printf '%s\\n' \"$f\" >> '" + entries.string() + "'; done\n"
                             "[ -f .gemini/settings.json ] && while IFS= read -r l; do printf '%s\\n' \"$l\"; done "
                             "< .gemini/settings.json > '" + settings.string() + "'\n"
                             "export -p > '" + environment.string() + "'\n"
                             "echo '{\"type\":\"result\",\"result\":\"ok\"}'\n"
                             "echo '{\"type\":\"message\",\"role\":\"assistant\",\"content\":\"ok\"}'");
        auto answer = std::string(c.name) == "claude" ? ClaudeExecuteWithTimeout(prompt, 30s)
                                                      : GeminiExecuteWithTimeout(prompt, 30s);
        ASSERT_TRUE(answer) << answer.error().message();
        EXPECT_EQ(readFile(args), c.arguments);
        EXPECT_EQ(readFile(entries), c.entries);
        if (!c.entries.empty()) EXPECT_NE(readFile(settings).find("\"run_shell_command\""), std::string::npos);
        const std::string pwd = readFile(dir);
        const std::filesystem::path folder = pwd.substr(0, pwd.size() - 1);
        EXPECT_TRUE(folder.filename().string().starts_with("velmora-assistant-")) << folder;
        EXPECT_FALSE(std::filesystem::exists(folder)) << "the folder goes with the run";
        const std::string seen = readFile(environment);
        EXPECT_NE(seen.find("HOME='" + fake.home().string() + "'"), std::string::npos) << seen;
        EXPECT_NE(seen.find(c.ownKey), std::string::npos) << seen;
        EXPECT_EQ(seen.find("OPENAI_API_KEY"), std::string::npos) << seen;
        EXPECT_EQ(seen.find("GROQ_API_KEY"), std::string::npos) << seen;
    }
    for (const char* name : {"ANTHROPIC_API_KEY", "GEMINI_API_KEY", "OPENAI_API_KEY", "GROQ_API_KEY"}) ::unsetenv(name);
}

TEST(CLIAssistants, AnswersFromTheStreamLines) {
    struct Case {
        const char* name;
        bool claude;
        std::initializer_list<std::string_view> lines;
        const char* answer;  // or the error text
        bool ok;
    };
    const Case cases[] = {
        {"claude concatenates", true,
         {R"({"type":"assistant","message":{"content":[{"type":"text","text":"  Hello "},{"type":"tool_use"},{"type":"text","text":"world  "}]}})",
          "not json at all"},
         "Hello world", true},
        {"claude error line", true,
         {R"({"type":"assistant","message":{"content":[{"type":"text","text":"x"}]}})", R"({"type":"error","result":"quota exceeded"})"},
         "claude error: quota exceeded", false},
        {"claude error without text", true, {R"({"type":"error"})"}, "unknown claude error", false},
        {"claude silent", true, {}, "claude returned empty response", false},
        {"gemini assistant only", false,
         {R"({"type":"init","session_id":"s","model":"m"})", R"({"type":"message","role":"user","content":"question"})",
          R"({"type":"message","role":"assistant","content":"Go ","delta":true})",
          R"({"type":"message","role":"assistant","content":"north"})", R"({"type":"result","stats":{"total_tokens":5}})"},
         "Go north", true},
        {"gemini error", false, {R"({"type":"error","error":{"type":"x","message":"bad key"}})"}, "gemini error: bad key", false},
        {"gemini error without message", false, {R"({"type":"error"})"}, "unknown gemini error", false},
        {"gemini only user", false, {R"({"type":"message","role":"user","content":"q"})"}, "gemini returned empty response", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeAssistants fake;
        fake.printing(c.claude ? "claude" : "gemini", c.lines);
        auto answer = c.claude ? ClaudeExecuteWithTimeout("p", 30s) : GeminiExecuteWithTimeout("p", 30s);
        if (c.ok) {
            ASSERT_TRUE(answer) << answer.error().message();
            EXPECT_EQ(*answer, c.answer);
        } else {
            ASSERT_FALSE(answer);
            EXPECT_EQ(answer.error().message(), c.answer);
        }
    }
}

TEST(CLIAssistants, FailedExitCarriesTheTrimmedStandardError) {
    FakeAssistants fake;
    fake.install("claude", "echo '  disk full  ' >&2\nexit 3");
    fake.install("gemini", "exit 4");
    auto claude = ClaudeExecuteWithTimeout("p", 30s);
    ASSERT_FALSE(claude);
    EXPECT_EQ(claude.error().message(), "claude code failed: exit status 3\nstderr: disk full");
    auto gemini = GeminiExecuteWithTimeout("p", 30s);
    ASSERT_FALSE(gemini);
    EXPECT_EQ(gemini.error().message(), "gemini CLI failed: exit status 4");
}

bool gone(pid_t pid) {
    // Gone, or a zombie waiting for init to reap it.
    for (int i = 0; i < 100; ++i) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        if (!stat) return true;
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        auto close = text.rfind(')');
        if (close != std::string::npos && text.size() > close + 2 && text[close + 2] == 'Z') return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

TEST(CLIAssistants, DeadlineKillsTheAssistantAndEverythingItStarted) {
    FakeAssistants fake;
    const auto pidFile = fake.file("pid");
    fake.install("gemini", "/bin/sleep 300 &\necho $! > '" + pidFile.string() + "'\n"
                           "echo '{\"type\":\"message\",\"role\":\"assistant\",\"content\":\"partial\"}'\n"
                           "exec /bin/sleep 300");
    auto started = std::chrono::steady_clock::now();
    auto answer = GeminiExecuteWithTimeout("p", 1500ms);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().message(), "gemini execution timed out after 1.5s");
    EXPECT_LT(std::chrono::steady_clock::now() - started, 60s);
    const pid_t grandchild = std::stoi(readFile(pidFile));
    EXPECT_TRUE(gone(grandchild));
}

TEST(CLIAssistants, AStopRequestEndsTheAssistantAtOnce) {
    FakeAssistants fake;
    const auto pidFile = fake.file("pid");
    fake.install("claude", "/bin/sleep 300 &\necho $! > '" + pidFile.string() + "'\nexec /bin/sleep 300");
    std::stop_source quitting;
    std::thread quit([&] {
        std::this_thread::sleep_for(500ms);
        quitting.request_stop();
    });
    auto started = std::chrono::steady_clock::now();
    auto answer = ClaudeExecuteWithTimeout("p", 60s, quitting.get_token());
    quit.join();
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().message(), "claude execution cancelled");
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    EXPECT_TRUE(gone(std::stoi(readFile(pidFile))));

    // Already stopped: nothing waits.
    fake.install("gemini", "exec /bin/sleep 300");
    auto late = GeminiExecuteWithTimeout("p", 60s, quitting.get_token());
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error().message(), "gemini execution cancelled");
}

TEST(CLIAssistants, AnAssistantThatLeavesAHelperBehindStillAnswers) {
    FakeAssistants fake;
    const auto pidFile = fake.file("pid");
    // The helper keeps standard output open after the assistant has exited.
    fake.install("claude", "/bin/sleep 300 &\necho $! > '" + pidFile.string() + "'\n"
                           "echo '{\"type\":\"result\",\"result\":\"done\"}'");
    auto answer = ClaudeExecuteWithTimeout("p", 60s);
    ASSERT_TRUE(answer) << answer.error().message();
    EXPECT_EQ(*answer, "done");
    EXPECT_TRUE(gone(std::stoi(readFile(pidFile))));
}

TEST(CLIAssistants, ChattyAndOversizedOutputsAreBounded) {
    FakeAssistants fake;
    // Ten megabytes on standard error must not stall the assistant.
    fake.install("claude", "/usr/bin/head -c 10000000 /dev/zero | /usr/bin/tr '\\0' e >&2\n"
                           "echo '{\"type\":\"result\",\"result\":\"fine\"}'");
    auto chatty = ClaudeExecuteWithTimeout("p", 60s);
    ASSERT_TRUE(chatty) << chatty.error().message();
    EXPECT_EQ(*chatty, "fine");

    fake.install("gemini", "/usr/bin/head -c 2000000 /dev/zero | /usr/bin/tr '\\0' a\necho");
    auto huge = GeminiExecuteWithTimeout("p", 60s);
    ASSERT_FALSE(huge);
    EXPECT_EQ(huge.error().message(), "error reading stdout: token too long");
}

TEST(CLIAssistants, MissingAssistantsAreReportedWithoutRunningAnything) {
    FakeAssistants fake;
    EXPECT_FALSE(ClaudeIsInstalled());
    EXPECT_FALSE(isInstalledInWSL("claude"));
    auto claude = ClaudeExecuteWithTimeout("p", 30s);
    ASSERT_FALSE(claude);
    EXPECT_EQ(claude.error().message(), "Claude Code CLI not found in PATH or WSL");
    auto gemini = GeminiExecuteWithTimeout("p", 30s);
    ASSERT_FALSE(gemini);
    EXPECT_EQ(gemini.error().message(), "Gemini CLI not found in PATH or WSL");

    // A file that is not executable does not count.
    fake.install("claude", "echo x");
    std::filesystem::permissions(fake.root() / "bin" / "claude", std::filesystem::perms::owner_read);
    EXPECT_FALSE(ClaudeIsInstalled());
}

TEST(CLIAssistants, DurationsPrintLikeTheTimeoutMessageExpects) {
    const std::pair<std::chrono::milliseconds, const char*> cases[] = {
        {90s, "1m30s"}, {2s, "2s"}, {1500ms, "1.5s"}, {250ms, "250ms"}, {3600s, "1h0m0s"}, {0ms, "0s"}, {60s, "1m0s"},
    };
    for (const auto& [duration, text] : cases) EXPECT_EQ(formatDuration(duration), text);
}

}  // namespace
}  // namespace velmora::advisor
