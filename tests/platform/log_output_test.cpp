// The log's file: emptied when created, appended to, and the system's reason
// when it cannot be opened.

#include <string>

#include <gtest/gtest.h>

#include "platform/log_output.hpp"
#include "support/temp_dir.hpp"

namespace velmora::platform {
namespace {

// Creates log files, writes through them and reads the result back from disk. create returns an
// owner that is either valid or not, and in the second case puts the reason into the caller's
// string. Moving hands the open file on: the new owner continues after the lines already written,
// and the old one turns invalid.
TEST(LogFile, StartsEmptyAndTakesEveryLine) {
    velmora::testing::TempDir dir;
    const auto path = dir.write("velmora-debug.log", "a previous run's lines\n");
    std::string error;
    LogFile file = LogFile::create(path, error);
    ASSERT_TRUE(file.valid()) << error;
    file.write("first\n");
    LogFile moved = std::move(file);
    EXPECT_FALSE(file.valid());
    file.write("lost\n");  // an empty owner writes nowhere
    moved.write("second\n");
    EXPECT_EQ(velmora::testing::readFile(path), "first\nsecond\n");
}

TEST(LogFile, IsTheOwnersAloneEvenWhenAnOlderOneWasNot) {
    velmora::testing::TempDir dir;
    const auto fresh = dir.path() / "fresh.log";
    const auto older = dir.write("older.log", "lines of an older version\n");
    // Set explicitly so that the file starts out readable by others whatever the umask. A mode
    // passed when opening affects only files that the call creates, so an existing one needs its
    // permissions changed separately.
    std::filesystem::permissions(older, std::filesystem::perms(0644));
    for (const auto& path : {fresh, older}) {
        std::string error;
        LogFile file = LogFile::create(path, error);
        ASSERT_TRUE(file.valid()) << error;
        EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all, std::filesystem::perms(0600))
            << path;
    }
}

TEST(LogFile, NamesTheReasonItCannotOpen) {
    velmora::testing::TempDir dir;
    struct Case {
        std::filesystem::path path;
        std::string error;
    };
    // The text is the system's reason alone, with neither path nor step, so a caller that wants
    // those must add them.
    const Case cases[] = {
        {dir.path() / "missing" / "velmora-debug.log", "No such file or directory"},
        {dir.path(), "Is a directory"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(LogFile::create(c.path, error).valid()) << c.path;
        EXPECT_EQ(error, c.error) << c.path;
    }
}

}  // namespace
}  // namespace velmora::platform
