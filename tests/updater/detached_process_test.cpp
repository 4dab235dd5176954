/*
 * Checks how a program is started so that it outlives its parent, and how the current process
 * names itself. The main test lets a shell script report from inside the started process: its
 * arguments, its /proc stat line and one inherited descriptor. The script's output file is the
 * sole channel back, because the started program is not a child that could be waited for.
 */
#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/process.hpp"
#include "support/temp_dir.hpp"

namespace velmora::platform {
namespace {

using velmora::testing::readFile;
namespace fs = std::filesystem;
using velmora::testing::TempDir;

// Waits generously: the machine may be busy.
bool waitForFile(const fs::path& path) {
    // At most 600 × 50 ms = 30 s.
    for (int i = 0; i < 600; ++i) {
        if (fs::exists(path)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

TEST(DetachedProcess, StartsTheProgramWithItsArgumentsInASessionOfItsOwn) {
    TempDir dir;
    auto out = dir.path() / "out";
    // Writes its arguments, its /proc stat line and whether descriptor 57 came along.
    auto script = dir.write("child.sh",
                            "#!/bin/sh\n"
                            "out=\"$1\"; shift\n"
                            "{ printf '%s\\n' \"$@\"; cat /proc/$$/stat;"
                            "  if [ -e /proc/$$/fd/57 ]; then echo leaked; else echo closed; fi; } > \"$out.tmp\"\n"
                            "mv \"$out.tmp\" \"$out\"\n");
    fs::permissions(script, fs::perms(0755));

    int leaky = ::open("/dev/null", O_RDONLY);  // no O_CLOEXEC on purpose
    // dup2 leaves close-on-exec off for the copy, so descriptor 57 would reach the program unless
    // startDetached keeps it from being inherited.
    ASSERT_GE(::dup2(leaky, 57), 0);
    auto started = startDetached(script, {out.string(), "--port", ":9000", "two words", ""});
    ::close(57);
    ::close(leaky);
    ASSERT_TRUE(started) << started.error().message();
    ASSERT_TRUE(waitForFile(out));

    std::istringstream lines(readFile(out));
    std::vector<std::string> got;
    for (std::string line; std::getline(lines, line);) got.push_back(line);
    // Four arguments, the stat line and the descriptor verdict make six lines. The output path is
    // missing because the script shifts it off, and the empty argument must survive as an empty
    // line.
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[0], "--port");
    EXPECT_EQ(got[1], ":9000");
    EXPECT_EQ(got[2], "two words");
    EXPECT_EQ(got[3], "");
    EXPECT_EQ(got[5], "closed");

    // /proc/<pid>/stat: pid (comm) state ppid pgrp session ...
    std::istringstream stat(got[4]);
    long pid = 0, ppid = 0, group = 0, session = 0;
    std::string comm, state;
    // Splitting at blanks works because the script's name, shown as comm, contains none.
    stat >> pid >> comm >> state >> ppid >> group >> session;
    // A session id equal to the process id marks the leader of a session of its own.
    EXPECT_EQ(session, pid) << got[4];
    EXPECT_NE(ppid, static_cast<long>(::getpid())) << "the program must not be our child";
}

TEST(DetachedProcess, ReportsAProgramThatCannotStart) {
    TempDir dir;
    auto notExecutable = dir.write("plain.txt", "text");
    fs::permissions(notExecutable, fs::perms(0644));
    struct Case {
        fs::path program;
        std::string reason;
    };
    // Both failures arise when the program is executed, so the reason has to travel back to the
    // caller instead of being lost in the new process.
    const Case cases[] = {
        {dir.path() / "missing", "No such file or directory"},
        {notExecutable, "Permission denied"},
    };
    for (const auto& c : cases) {
        auto started = startDetached(c.program, {});
        ASSERT_FALSE(started) << c.program;
        EXPECT_EQ(started.error().message(), "failed to start " + c.program.string() + ": " + c.reason);
    }
    EXPECT_TRUE(startDetached("/bin/true", {}));
}

TEST(DetachedProcess, NamesThisProcessAndItsArguments) {
    auto self = currentExecutable();
    ASSERT_TRUE(self) << self.error().message();
    EXPECT_TRUE(fs::equivalent(*self, "/proc/self/exe"));

    auto argv = ::testing::internal::GetArgvs();
    ASSERT_FALSE(argv.empty());
    // currentArguments() leaves out the program name, so argv[0] is dropped before comparing.
    argv.erase(argv.begin());
    EXPECT_EQ(currentArguments(), argv);
}

}  // namespace
}  // namespace velmora::platform
