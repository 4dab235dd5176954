// Files left whole: the durable write under every way it can end, creating
// without replacing, folders, whole-file reads and the errno messages.

#include "platform/files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/errno_error.hpp"
#include "support/temp_dir.hpp"

namespace velmora::platform {
namespace {

namespace fs = std::filesystem;
using velmora::testing::readFile;
using velmora::testing::TempDir;

// Drives the file functions against real temporary folders and judges them by what is left on
// disk: content, permission bits and the exact set of names, so a stray temporary fails a test as
// surely as wrong bytes. The fixture fixes the umask before a test body runs and puts it back
// afterwards, because the expected modes depend on it. Failures that are hard to provoke are
// injected through a callback in the write options, which is asked about a step and answers
// whether to fail there. The last test needs no files and checks how errno values become error
// texts.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// perms::all covers the set-id and sticky bits as well as the nine rwx bits, so a file that gained
// one of those no longer compares equal to a plain 0644.
fs::perms modeOf(const fs::path& file) {
    return fs::status(file).permissions() & fs::perms::all;
}

// The creation modes below are the ones a umask of 022 leaves.
class FilesTest : public ::testing::Test {
protected:
    // The umask belongs to the whole process, and the call returns the previous one, which
    // TearDown needs. Under 022 a requested 0666 would come out as 0644, while 0600 and 0700 pass
    // unchanged.
    void SetUp() override { savedUmask_ = ::umask(022); }
    void TearDown() override { ::umask(savedUmask_); }

    TempDir dir;

private:
    mode_t savedUmask_ = 0;
};

// The step is captured by value, so the callback stays usable after this function returns. It
// answers true for that one step only. The cases below expect a fault at Write to surface as a
// full disk and one at Rename as an I/O error.
WriteFault failAt(WriteStep step) {
    return [step](WriteStep now) { return now == step; };
}

TEST_F(FilesTest, DurableWriteLeavesTheOldFileOrTheNewOneAndNoTemporary) {
    // The defaults describe a successful write into an existing "data" folder, so a case names
    // only what differs. Designated initializers must follow the order of these members; moving a
    // member means reordering the cases too.
    struct Case {
        const char* name;
        const char* old;  // the file before, nullptr: none
        std::string content;
        DurableWriteOptions options;
        const char* folder = "data";   // where the file is; "gone" is not created
        const char* reason = nullptr;  // the failure's text, nullptr: succeeds
        fs::perms mode = fs::perms(0644);
        bool readOnlyFolder = false;
    };
    // Replacing a long run of x by "[]" would leave x bytes behind if the old file were
    // overwritten in place without truncation. The 10000-byte case fails during the write itself,
    // the "new" case once the content is written; both must leave "old" readable.
    const std::vector<Case> cases = {
        {.name = "a new file",
         .old = nullptr,
         .content = "Name,Price\n\"Primal Fire, raw\",123\n",
         .options = {}},
        {.name = "a longer file replaced whole",
         .old = "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
         .content = "[]",
         .options = {}},
        {.name = "empty content", .old = "old", .content = "", .options = {}},
        {.name = "a private file",
         .old = nullptr,
         .content = "key",
         .options = {.mode = 0600},
         .mode = fs::perms(0600)},
        {.name = "a missing folder",
         .old = nullptr,
         .content = "a",
         .options = {},
         .folder = "gone",
         .reason = "No such file or directory"},
        {.name = "a fault part-way through the write",
         .old = "old",
         .content = std::string(10000, 'n'),
         .options = {.fault = failAt(WriteStep::Write)},
         .reason = "No space left on device"},
        {.name = "a fault after the write, before the rename",
         .old = "old",
         .content = "new",
         .options = {.fault = failAt(WriteStep::Rename)},
         .reason = "Input/output error"},
        {.name = "a read-only folder",
         .old = "old",
         .content = "new",
         .options = {},
         .reason = "Permission denied",
         .readOnlyFolder = true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Root ignores the folder's permission bits, so the write would succeed and the case would
        // fail. It is passed over with continue because GTEST_SKIP would leave the whole test,
        // including any cases added after it.
        if (c.readOnlyFolder && ::geteuid() == 0) {
            std::cout << "[ SKIPPED  ] " << c.name << ": root writes into read-only folders\n";
            continue;
        }
        TempDir root;
        const auto folder = root.path() / c.folder;
        const auto file = folder / "list.csv";
        // The old file goes in before create_directories runs, so the helper has to make the data
        // folder itself; create_directories then accepts the folder that already exists. The
        // helper takes a path relative to its root.
        if (c.old) root.write(file.lexically_relative(root.path()), c.old);
        if (std::string(c.folder) != "gone") fs::create_directories(folder);
        if (c.readOnlyFolder) fs::permissions(folder, fs::perms(0555));

        auto written = writeFileDurably(file, c.content, c.options);
        // Write permission returns before any ASSERT can leave the test. An ordinary user cannot
        // delete entries from a 0555 folder, which would get in the way of removing the temporary
        // folder.
        if (c.readOnlyFolder) fs::permissions(folder, fs::perms(0755));

        if (!c.reason) {
            ASSERT_TRUE(written) << written.error().message();
            EXPECT_EQ(readFile(file), c.content);
            EXPECT_EQ(modeOf(file), c.mode);
            EXPECT_EQ(namesIn(folder), std::set<std::string>{"list.csv"});
            continue;
        }
        ASSERT_FALSE(written);
        // The message must name the target the caller asked for, not a temporary file, followed by
        // the system's text.
        EXPECT_EQ(written.error().message(), "cannot write " + file.string() + ": " + c.reason);
        if (c.old) {
            EXPECT_EQ(readFile(file), c.old);
            EXPECT_EQ(namesIn(folder), std::set<std::string>{"list.csv"});
        } else {
            // The one failing case without an old file is the missing folder. Listing that folder
            // would throw, so its parent is listed; finding it empty also shows that the write did
            // not create the folder.
            EXPECT_TRUE(namesIn(root.path()).empty());
        }
    }
}

TEST_F(FilesTest, ConcurrentWritersLeaveOneWholeContent) {
    const auto file = dir.path() / "phases.json";
    std::vector<std::thread> writers;
    for (char c : {'a', 'b', 'c', 'd'}) {
        // The letter is captured by value because the loop variable changes while the threads run.
        // The path can go by reference because the threads are joined before it goes out of scope.
        writers.emplace_back([&file, c] {
            for (int i = 0; i < 20; ++i) EXPECT_TRUE(writeFileDurably(file, std::string(4096, c)));
        });
    }
    for (auto& writer : writers) writer.join();
    // Any of the four writers may finish last, so the letter is not fixed. The size check comes
    // first and also keeps front() away from an empty string; after it, 4096 copies of the first
    // letter prove that no two contents were mixed.
    const auto content = readFile(file);
    ASSERT_EQ(content.size(), 4096u);
    EXPECT_EQ(content, std::string(4096, content.front()));
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"phases.json"});
}

TEST_F(FilesTest, CreatingNeverReplacesAnExistingFile) {
    const auto file = dir.path() / "secret.key";
    // The answer has two levels: an error if the write failed, otherwise a bool that tells whether
    // this call created the file. Hence the test first checks the result and then the value in it.
    auto created = createFileDurably(file, "first", {.mode = 0600});
    ASSERT_TRUE(created) << created.error().message();
    EXPECT_TRUE(*created);
    EXPECT_EQ(modeOf(file), fs::perms(0600));

    // An existing file is not an error here. The call succeeds with false, and the first content
    // stays.
    auto again = createFileDurably(file, "second", {.mode = 0600});
    ASSERT_TRUE(again) << again.error().message();
    EXPECT_FALSE(*again);
    EXPECT_EQ(readFile(file), "first");
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"secret.key"});

    // The name is free this time, so the failure comes from the fault alone, and neither other.key
    // nor a temporary may remain.
    auto faulted = createFileDurably(dir.path() / "other.key", "x", {.fault = failAt(WriteStep::Rename)});
    ASSERT_FALSE(faulted);
    EXPECT_EQ(faulted.error().message(),
              "cannot write " + (dir.path() / "other.key").string() + ": Input/output error");
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"secret.key"});
}

TEST_F(FilesTest, ReplaceFileAnswersTheErrno) {
    EXPECT_EQ(replaceFile(dir.path() / "list.csv", "a"), 0);
    EXPECT_EQ(readFile(dir.path() / "list.csv"), "a");
    // The bare errno comes back, with 0 for success, so callers can tell ENOENT from other
    // failures without parsing a text. The missing folder is not created on the way.
    EXPECT_EQ(replaceFile(dir.path() / "gone" / "list.csv", "a"), ENOENT);
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"list.csv"});
}

TEST_F(FilesTest, MakeFoldersNamesWhatBlocksIt) {
    const auto blocker = dir.write("file", "x");
    struct Case {
        fs::path folder;
        int error;
        fs::path failedAt;
    };
    // The order matters: the first entry creates the folders and the second finds them in place.
    // For blocker/below the path reported is the blocker itself, the component that stopped the
    // walk, not the folder asked for.
    const std::vector<Case> cases = {
        {dir.path() / "a" / "b" / "c", 0, {}},
        {dir.path() / "a" / "b" / "c", 0, {}},  // existing folders are fine
        {blocker, ENOTDIR, blocker},
        {blocker / "below", ENOTDIR, blocker},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.string());
        // Declared afresh for each case, so a success is seen to leave it empty rather than
        // holding the path of an earlier failure.
        fs::path failedAt;
        EXPECT_EQ(makeFolders(c.folder, 0700, failedAt), c.error);
        EXPECT_EQ(failedAt, c.failedAt);
    }
    // The mode applies to the folders made on the way, not just to the last one: b is a parent of
    // c and has 0700 too.
    EXPECT_EQ(modeOf(dir.path() / "a" / "b"), fs::perms(0700));
}

TEST_F(FilesTest, ReadWholeFileRefusesWhatIsNotAFileOfThatSize) {
    const auto file = dir.write("copy", "12345");
    struct Case {
        fs::path file;
        int64_t limit;
        std::string answer;  // the content, or the failure's text after "cannot read <file>: "
        bool ok;
    };
    // The limit is inclusive: five bytes pass a limit of 5, and a limit of 4 gives an error rather
    // than the first four bytes.
    const std::vector<Case> cases = {
        {file, 5, "12345", true},
        {file, 4, "larger than 4 bytes", false},
        {dir.path(), 100, "not a file", false},
        {dir.path() / "gone", 100, "No such file or directory", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.string() + " " + std::to_string(c.limit));
        auto read = readWholeFile(c.file, c.limit);
        if (c.ok) {
            ASSERT_TRUE(read) << read.error().message();
            EXPECT_EQ(*read, c.answer);
        } else {
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error().message(), "cannot read " + c.file.string() + ": " + c.answer);
        }
    }
}

TEST(ErrnoError, NamesTheContextAndKeepsTheSystemsTextAsTheCause) {
    struct Case {
        Error error;
        std::string message;
        std::string cause;
    };
    // The message is the context, then a space and the path if one is given, then a colon and the
    // system's text. The reason may be an errno number or a std::error_code, from the generic or
    // the system category.
    const std::vector<Case> cases = {
        {errnoError("pipe", EMFILE), "pipe: Too many open files", "Too many open files"},
        {errnoError("open", fs::path("/x/secret.key"), ENOENT),
         "open /x/secret.key: No such file or directory", "No such file or directory"},
        {errnoError("readlink /proc/self/exe", std::make_error_code(std::errc::permission_denied)),
         "readlink /proc/self/exe: Permission denied", "Permission denied"},
        {errnoError("readdir", fs::path("/x"), std::error_code(ENOTDIR, std::system_category())),
         "readdir /x: Not a directory", "Not a directory"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.message(), c.message);
        // The cause is a pointer that may be null, so this must stop the test before the next line
        // follows it.
        ASSERT_NE(c.error.cause(), nullptr) << c.message;
        EXPECT_EQ(c.error.cause()->message(), c.cause);
    }
}

}  // namespace
}  // namespace velmora::platform
