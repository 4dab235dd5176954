#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/files.hpp"
#include "support/temp_dir.hpp"

namespace velmora::platform {
namespace {

using velmora::testing::readFile;
using velmora::testing::TempDir;

std::size_t entries(const std::filesystem::path& folder) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
    return count;
}

TEST(ReplaceFile, WritesANewFileWithoutLeavingATemporary) {
    TempDir dir;
    const auto file = dir.path() / "auction list.csv";
    const std::string content = "Name,Price\n\"Primal Fire, raw\",123\n";
    ASSERT_EQ(replaceFile(file, content), 0);
    EXPECT_EQ(readFile(file), content);
    EXPECT_EQ(entries(dir.path()), 1u);
}

TEST(ReplaceFile, ReplacesAnExistingFileWhole) {
    TempDir dir;
    const auto file = dir.write("list.json", std::string(10000, 'x'));
    ASSERT_EQ(replaceFile(file, "[]"), 0);
    EXPECT_EQ(readFile(file), "[]");
    ASSERT_EQ(replaceFile(file, ""), 0);
    EXPECT_EQ(readFile(file), "");
    EXPECT_EQ(entries(dir.path()), 1u);
}

TEST(ReplaceFile, FailsInAMissingFolderAndLeavesNothing) {
    TempDir dir;
    EXPECT_EQ(replaceFile(dir.path() / "gone" / "list.csv", "a"), ENOENT);
    EXPECT_EQ(entries(dir.path()), 0u);
}

TEST(ReplaceFile, FailsInAReadOnlyFolderAndKeepsTheOldFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    TempDir dir;
    const auto file = dir.write("locked/list.csv", "old");
    ::chmod(file.parent_path().c_str(), 0555);
    EXPECT_EQ(replaceFile(file, "new"), EACCES);
    ::chmod(file.parent_path().c_str(), 0755);
    EXPECT_EQ(readFile(file), "old");
    EXPECT_EQ(entries(file.parent_path()), 1u);
}

}  // namespace
}  // namespace velmora::platform
