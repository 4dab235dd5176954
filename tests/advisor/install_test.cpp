/*
 * Runs InstallGeminiCLI and AuthGeminiCLI against small shell scripts instead of real tools. Each
 * test creates its FakeAssistants first, because that object points PATH and HOME into a temporary
 * folder and puts both back when it goes. The tests then install scripts that succeed, fail, hang
 * or record their arguments, and judge the returned result, its message and the files left behind.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "advisor/fake_assistants.hpp"
#include "advisor/install.hpp"
#include "support/temp_dir.hpp"

namespace velmora::advisor {
namespace {

using velmora::testing::readFile;
using namespace std::chrono_literals;
using testing::FakeAssistants;

TEST(InstallGeminiCLI, AlreadyInstalledRunsNothing) {
    FakeAssistants fake;
    fake.install("gemini", "exit 0");
    fake.install("npm", "touch '" + fake.file("npm-ran").string() + "'");
    EXPECT_EQ(InstallGeminiCLI(), (InstallResult{true, "Gemini CLI is already installed.", true, false}));
    EXPECT_FALSE(std::filesystem::exists(fake.file("npm-ran")));
}

TEST(InstallGeminiCLI, WithoutNpmAsksForNodeJS) {
    FakeAssistants fake;
    auto result = InstallGeminiCLI();
    EXPECT_FALSE(result.Success);
    EXPECT_TRUE(result.NeedsNodeJS);
    EXPECT_EQ(result.Message,
              "Node.js is required but could not be installed automatically. Please install it from "
              "https://nodejs.org and try again.");
}

TEST(InstallGeminiCLI, InstallsIntoTheUsersOwnPrefix) {
    FakeAssistants fake;
    // The prefix's bin folder joins PATH before the install, because success requires gemini to be
    // found in PATH afterwards. FakeAssistants saved the old PATH earlier, so this second change
    // is undone too.
    const auto localBin = fake.home() / ".local" / "bin";
    ::setenv("PATH", ((fake.root() / "bin").string() + ":" + localBin.string()).c_str(), 1);
    // The fake npm records its arguments and puts a gemini command in the prefix.
    fake.install("npm", "printf '%s|' \"$@\" > '" + fake.file("args").string() + "'\n"
                        "/bin/mkdir -p \"$4/bin\"\nprintf '#!/bin/sh\\n' > \"$4/bin/gemini\"\n"
                        "/bin/chmod +x \"$4/bin/gemini\"\necho 'added 1 package'");
    auto result = InstallGeminiCLI();
    EXPECT_EQ(result, (InstallResult{true, "Gemini CLI installed successfully!", true, false}));
    // A bar follows each argument, so the text pins their number and order. The fourth is the
    // prefix, which the script reads as $4.
    EXPECT_EQ(readFile(fake.file("args")),
              "install|-g|--prefix|" + (fake.home() / ".local").string() + "|@google/gemini-cli|");
}

TEST(InstallGeminiCLI, ReportsNpmFailuresAndAMissingCommand) {
    FakeAssistants fake;
    fake.install("npm", "echo 'npm ERR! code E404' >&2\nexit 1");
    auto failed = InstallGeminiCLI();
    EXPECT_EQ(failed, (InstallResult{false, "Failed to install Gemini CLI: npm ERR! code E404", false, false}));

    // npm reports success but puts no gemini anywhere, so exit code 0 alone does not count as
    // installed.
    fake.install("npm", "exit 0");
    auto missing = InstallGeminiCLI();
    EXPECT_EQ(missing, (InstallResult{false,
                                      "Installation completed but gemini command not found in PATH. Try restarting "
                                      "the app.",
                                      false, false}));

    // With exec the shell becomes the sleep itself, so no separate child outlives it when the
    // one-second limit strikes.
    fake.install("npm", "exec /bin/sleep 300");
    auto slow = InstallGeminiCLI(1s);
    EXPECT_FALSE(slow.Success);
    EXPECT_EQ(slow.Message, "Failed to install Gemini CLI: timed out after 1s");
}

TEST(AuthGeminiCLI, OpensATerminalRunningGemini) {
    FakeAssistants fake;
    EXPECT_EQ(AuthGeminiCLI().error().message(), "gemini CLI not found in PATH");
    fake.install("gemini", "exit 0");
    EXPECT_EQ(AuthGeminiCLI().error().message(), "no terminal emulator found to run gemini in");

    // The script writes a .tmp file and then renames it, so the file waited for below is complete
    // once it exists.
    const auto args = fake.file("terminal-args");
    fake.install("x-terminal-emulator", "printf '%s|' \"$@\" > '" + args.string() + ".tmp'\n/bin/mv '" +
                                            args.string() + ".tmp' '" + args.string() + "'");
    ASSERT_TRUE(AuthGeminiCLI());
    // AuthGeminiCLI may return before the terminal script has run, so this polls for up to 400 x
    // 25 ms, or 10 seconds.
    for (int i = 0; i < 400 && !std::filesystem::exists(args); ++i) std::this_thread::sleep_for(25ms);
    EXPECT_EQ(readFile(args), "-e|" + (fake.root() / "bin" / "gemini").string() + "|");
}

}  // namespace
}  // namespace velmora::advisor
