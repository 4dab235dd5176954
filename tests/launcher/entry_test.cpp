// The real executable, started as a child process: command line, exit
// statuses and the debug log.

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace velmora {
namespace {

using velmora::testing::readFile;
using testing::runProcess;
using testing::TempDir;

// One start of the program. The expected text is searched in standard output and standard error
// joined, so a row does not tell which stream carries it. The first argument labels failures, so
// args must not be empty.
struct CommandLineCase {
    std::vector<std::string> args;
    int exitCode;
    const char* expectedStderr;
};

// Asking for help, with one dash or two, ends with status 0. An unknown flag, a flag lacking its
// value and a stray argument end with 2 and show the usage.
TEST(EntryPoint, CommandLineExitStatuses) {
    const CommandLineCase cases[] = {
        {{"--help"}, 0, "--dev-server"},
        {{"-help"}, 0, "Run as HTTP dev server for frontend development"},
        {{"--bogus"}, 2, "Usage"},
        {{"-port"}, 2, "Usage"},
        {{"--port", ":0", "extra"}, 2, "Usage"},
    };
    TempDir home;
    for (const auto& c : cases) {
        std::vector<std::string> argv{VELMORA_EXE};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        // Pointing the state folder at the temporary one keeps the debug log out of the user's
        // own.
        auto result = runProcess(argv, {{"XDG_STATE_HOME", home.path().string()}});
        EXPECT_EQ(result.exitCode, c.exitCode) << c.args[0];
        EXPECT_NE((result.out + result.err).find(c.expectedStderr), std::string::npos)
            << c.args[0] << ": " << result.err;
    }
}

TEST(EntryPoint, LogFileIsEmptiedAtEachStartAndNamesThePlatform) {
    TempDir home;
    auto logFile = home.path() / "velmora" / "velmora-debug.log";
    std::vector<std::pair<std::string, std::string>> env{{"XDG_STATE_HOME", home.path().string()}};

    runProcess({VELMORA_EXE, "--help"}, env);
    // Read before the second start, because that start empties the file.
    auto first = readFile(logFile);
    runProcess({VELMORA_EXE, "--help"}, env);
    auto second = readFile(logFile);

    EXPECT_NE(first.find("=== Velmora init() called ==="), std::string::npos);
    EXPECT_NE(first.find("OS: linux, Arch: amd64"), std::string::npos);
    // Time stamps have a fixed width, so two equal runs give equal sizes; an appended log would be
    // longer.
    EXPECT_EQ(first.size(), second.size()) << "the log must start empty at every run";
    // "YYYY/MM/DD HH:MM:SS message"
    std::string firstLine = second.substr(0, second.find('\n'));
    // Index 19, the blank after the seconds, is the last one read below, so 20 characters are
    // needed.
    ASSERT_GE(firstLine.size(), 20u);
    EXPECT_EQ(firstLine[4], '/');
    EXPECT_EQ(firstLine[7], '/');
    EXPECT_EQ(firstLine[10], ' ');
    EXPECT_EQ(firstLine[13], ':');
    EXPECT_EQ(firstLine[19], ' ');
}

TEST(EntryPoint, UnwritableLogFolderKeepsRunningOnStandardError) {
    TempDir home;
    // A file where the log folder should be: the log cannot be opened.
    home.write("velmora", "not a folder");
    auto result = runProcess({VELMORA_EXE, "--help"}, {{"XDG_STATE_HOME", home.path().string()}});
    EXPECT_EQ(result.exitCode, 0);
    // With no log file opened, the program must not announce one.
    EXPECT_EQ(result.err.find("Log file:"), std::string::npos);
}

}  // namespace
}  // namespace velmora
