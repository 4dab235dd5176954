/*
 * Checks that swapping the installed program either completes or leaves the old one recoverable.
 * Small shell scripts serve as programs, so a test can run the result as well as read it. Failures
 * come from a folder blocking the temporary name and from a substitute rename function that fails
 * on chosen calls.
 */
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/temp_dir.hpp"
#include "updater/replace.hpp"

namespace velmora::updater {
namespace {

using velmora::testing::readFile;
namespace fs = std::filesystem;
using testing::TempDir;

const std::string oldProgram = "#!/bin/sh\necho old\n";
const std::string newProgram = "#!/bin/sh\necho new \"$@\"\n";

// Error output is merged in, so a script that cannot run shows up as a mismatch. The path goes to
// the shell unquoted and must hold no blanks or special characters.
std::string runAndCapture(const fs::path& program) {
    std::string output;
    if (FILE* pipe = ::popen((program.string() + " 2>&1").c_str(), "r")) {
        char buffer[256];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
        ::pclose(pipe);
    }
    return output;
}

fs::path installOld(const TempDir& dir) {
    auto target = dir.write("bin/velmora", oldProgram);
    fs::permissions(target, fs::perms(0755));
    return target;
}

std::vector<std::string> folderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order, so sorting is needed before lists can be compared.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ReplaceExecutable, PutsARunnableNewFileInPlaceAndLeavesNothingBehind) {
    TempDir dir;
    auto target = installOld(dir);
    // A leftover backup must neither block the update nor survive it, as the folder listing at the
    // end shows.
    dir.write("bin/.velmora.old", "stale leftover of an earlier update");
    ASSERT_EQ(runAndCapture(target), "old\n");

    ::umask(077);  // the new file is executable whatever the umask
    auto replaced = replaceExecutable(target, newProgram);
    ::umask(022);
    ASSERT_TRUE(replaced) << replaced.error().message();

    EXPECT_EQ(readFile(target), newProgram);
    // Under umask 077 a file created with 0755 ends up as 0700, so this holds just when the mode
    // is set explicitly afterwards.
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(0755));
    EXPECT_EQ(runAndCapture(target), "new\n");
    EXPECT_EQ(folderEntries(target.parent_path()), std::vector<std::string>{"velmora"});
}

TEST(ReplaceExecutable, LeavesTheTargetUntouchedWhenTheNewFileCannotBeWritten) {
    TempDir dir;
    auto target = installOld(dir);
    // The folder occupies the name the new program is first written to, so the failure comes
    // before the target is touched.
    fs::create_directory(dir.path() / "bin/.velmora.new");  // open() of a folder fails even for root

    auto replaced = replaceExecutable(target, newProgram);
    ASSERT_FALSE(replaced);
    EXPECT_TRUE(replaced.error().message().starts_with("failed to write new executable: open ")) << replaced.error().message();
    EXPECT_TRUE(replaced.error().message().ends_with(": Is a directory"));
    EXPECT_EQ(readFile(target), oldProgram);
}

// Renames whose n-th call fails when bit n of `failingCalls` is set.
int renameCalls = 0;
unsigned failingCalls = 0;
int failingRename(const char* from, const char* to) {
    // The counter rises before the shift, so the first call tests bit 1 and bit 0 is unused. With
    // 1u << 2 the first call goes through, the second fails and the third works again.
    if (failingCalls & (1u << ++renameCalls)) {
        // EXDEV supplies the "Invalid cross-device link" text in the expected messages.
        errno = EXDEV;
        return -1;
    }
    return ::rename(from, to);
}

TEST(ReplaceExecutable, RestoresOrReportsBothErrorsWhenARenameFails) {
    struct Case {
        unsigned failingCalls;
        std::string message;
        bool targetKept;
    };
    const std::string aside = "failed to move the running executable aside: rename {bin}/velmora: Invalid cross-device link";
    const std::string install =
        "failed to put the new executable in place: rename {bin}/.velmora.new: Invalid cross-device link";
    // The renames run in a fixed order: the target to .velmora.old, .velmora.new to the target
    // and, if that fails, .velmora.old back. Failing call 2 alone is repaired by call 3; failing
    // both leaves no target, and the message joins both errors.
    const Case cases[] = {
        {1u << 1, aside, true},
        {1u << 2, install, true},
        {1u << 2 | 1u << 3, install + "; failed to restore the old executable: rename {bin}/.velmora.old: Invalid cross-device link",
         false},
    };
    for (const auto& c : cases) {
        TempDir dir;
        auto target = installOld(dir);
        // The counter is global, so each case has to start again from zero for its bits to mean
        // the same calls.
        renameCalls = 0;
        failingCalls = c.failingCalls;
        auto replaced = detail::replaceExecutable(target, newProgram, &failingRename);
        ASSERT_FALSE(replaced) << c.failingCalls;

        std::string expected = c.message;
        // Fills in this case's temporary folder wherever the 5-character placeholder occurs, which
        // is twice in the last message.
        for (size_t at; (at = expected.find("{bin}")) != std::string::npos;)
            expected.replace(at, 5, (dir.path() / "bin").string());
        EXPECT_EQ(replaced.error().message(), expected);
        if (c.targetKept) {
            EXPECT_EQ(readFile(target), oldProgram) << c.failingCalls;
            // A kept target also means a clean folder: neither the new file nor the backup may
            // remain.
            EXPECT_EQ(folderEntries(target.parent_path()), std::vector<std::string>{"velmora"}) << c.failingCalls;
        } else {
            // Nothing could be renamed back: the old program waits beside it.
            EXPECT_FALSE(fs::exists(target));
            EXPECT_EQ(readFile(dir.path() / "bin/.velmora.old"), oldProgram);
        }
    }
}

}  // namespace
}  // namespace velmora::updater
