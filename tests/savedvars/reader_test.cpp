/*
 * Checks ParseSavedVariables from file to model: the message of each refusal, the cause kept under
 * a wrapped error, the truncation warning, generated files and concurrent calls. Most cases go
 * through readText or mustRead, which write the text to a temporary directory, read it by both
 * conversion paths and compare the outcomes, so one expectation covers both. Tests that need a
 * special path, a size limit or several threads call ParseSavedVariables directly.
 */
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "read_helpers.hpp"
#include "savedvars_generator.hpp"

namespace velmora::savedvars {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using velmora::testing::LogCapture;
using velmora::testing::TempDir;
using namespace savedvars::testing;

// Searched for in the captured log, so it has to stay in step with the reader's wording.
constexpr const char* kTruncationWarning = "Warning: SavedVariables file may be truncated (doesn't end with })";

// The cases fail at successive stages. Text that never mentions VelmoraDB, in that exact case, is
// refused as possibly corrupted; a mention in a comment gets past that check and fails only when
// the global turns out to be unset. Lua errors carry the file name and line, which is why the
// helper's file name appears in them.
TEST(Reader, FailsWithTheMessageOfEachCheck) {
    const struct {
        const char* name;
        std::string text;
        std::string message;
    } cases[] = {
        {"zero bytes", "", "SavedVariables file is empty - log into WoW and type /orvane to sync"},
        {"only blanks", "  \n\t\n", "file does not contain VelmoraDB - may be corrupted"},
        {"wrong case", "velmoradb = {}", "file does not contain VelmoraDB - may be corrupted"},
        {"only in a comment", "-- VelmoraDB\nOther = {}", "VelmoraDB not found in file"},
        {"assigned nil", "VelmoraDB = nil", "VelmoraDB not found in file"},
        {"a number", "VelmoraDB = 5", "VelmoraDB is not a table"},
        {"a string", "VelmoraDB = \"{}\"", "VelmoraDB is not a table"},
        {"a function", "VelmoraDB = function() end", "VelmoraDB is not a table"},
        {"syntax error", "VelmoraDB = { [\"a\"] = }",
         "failed to parse lua file (may be corrupted): VelmoraCompanion.lua:1: unexpected symbol near '}'"},
        {"runtime error", "VelmoraDB = {}\nerror(\"boom\")",
         "failed to parse lua file (may be corrupted): VelmoraCompanion.lua:2: boom"},
        {"error object not a string", "VelmoraDB = {}\nerror({})",
         "failed to parse lua file (may be corrupted): (error object is not a string)"},
    };
    for (const auto& c : cases) {
        auto result = readText(c.text);
        // Stops here on an unexpected success, because the next line asks for an error that would
        // not exist.
        ASSERT_FALSE(result.has_value()) << c.name;
        EXPECT_EQ(result.error().message(), c.message) << c.name;
    }
}

TEST(Reader, WrapsReadFailuresAndKeepsTheCause) {
    TempDir dir;
    const auto missing = dir.path() / "VelmoraCompanion.lua";
    auto result = ParseSavedVariables(missing);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(),
              "failed to read file: open " + missing.string() + ": No such file or directory");
    ASSERT_NE(result.error().cause(), nullptr);
    EXPECT_EQ(result.error().cause()->message(), "open " + missing.string() + ": No such file or directory");

    // A directory can be opened but not read, so the message says "read" where the missing file's
    // says "open".
    auto folder = ParseSavedVariables(dir.path());
    ASSERT_FALSE(folder.has_value());
    EXPECT_EQ(folder.error().message(), "failed to read file: read " + dir.path().string() + ": Is a directory");

    ReaderLimits tiny;
    tiny.maxFileBytes = 10;
    // The Lua text is valid and its first 14 characters already exceed the limit of 10 bytes, so
    // only the size check can refuse it.
    const auto big = dir.write("big.lua", "VelmoraDB = {}                ");
    auto refused = ParseSavedVariables(big, tiny);
    ASSERT_FALSE(refused.has_value());
    EXPECT_THAT(refused.error().message(), HasSubstr("file is larger than 10 bytes"));
}

// The outer message is a prefix plus the interpreter's message; the cause must hold the latter
// alone.
TEST(Reader, EvaluationFailuresKeepTheInterpretersMessageAsCause) {
    auto result = readText("VelmoraDB = {}\nerror(\"boom\")");
    ASSERT_FALSE(result.has_value());
    ASSERT_NE(result.error().cause(), nullptr);
    EXPECT_EQ(result.error().cause()->message(), "VelmoraCompanion.lua:2: boom");
}

// The warning and the outcome are independent. Whitespace after the brace is ignored, a trailing
// comment warns although the file reads, and a text cut off inside a table both warns and fails.
TEST(Reader, WarnsAboutTruncationOnlyWhenTheTextDoesNotEndWithABrace) {
    const struct {
        const char* text;
        bool warns;
        bool reads;
    } cases[] = {
        {"VelmoraDB = {\n}\n\n\n", false, true},
        {"VelmoraDB = {}\t \r\n", false, true},
        {"VelmoraDB = {} -- saved", true, true},
        {"VelmoraDB = {\n\t[\"characters\"] = {\n\t\t[\"A\"] = {\n", true, false},
    };
    for (const auto& c : cases) {
        // A new capture for each case, started before the read, keeps an earlier case's warning
        // from counting here.
        LogCapture log;
        auto result = readText(c.text);
        EXPECT_EQ(log.contains(kTruncationWarning), c.warns) << c.text;
        EXPECT_EQ(result.has_value(), c.reads) << c.text;
    }
}

TEST(Reader, ReadsAGeneratedFileCompletely) {
    auto options = tools::GeneratorOptions::small();
    const auto account = mustRead(tools::generateSavedVariables(options));
    ASSERT_EQ(account.Characters.size(), 2u);
    // Asserted rather than expected, since the next line dereferences the optional.
    ASSERT_TRUE(account.AHPrices.has_value());
    EXPECT_EQ(account.AHPrices->Items.size(), 20u);
    EXPECT_EQ(account.LastSync, options.writtenAt);
    EXPECT_EQ(account.AddonVersion, "1.4.2");
    // TotalGold is checked against a sum made here from each character's Money, so the test does
    // not depend on the amounts generated.
    int64_t total = 0;
    for (const auto& [key, character] : account.Characters) {
        EXPECT_EQ(key, character->Name + "-" + character->Realm);
        EXPECT_EQ(character->Bags.size(), 5u);
        EXPECT_EQ(character->Bank.count(-1), 1u);
        EXPECT_TRUE(character->Spec.has_value());
        EXPECT_TRUE(character->CombatStats.has_value());
        total += character->Money;
    }
    EXPECT_EQ(account.TotalGold, total);
    for (const auto& [id, item] : account.AHPrices->Items) {
        EXPECT_EQ(item.ItemID, id);
        EXPECT_FALSE(item.History.empty());
    }
}

// The comparison of both paths happens inside mustRead; the counts only show that the larger input
// arrived whole.
TEST(Reader, ReadsTheRealisticFileTheSameWayOnBothPaths) {
    const auto account = mustRead(tools::generateSavedVariables(tools::GeneratorOptions::realistic()));
    EXPECT_EQ(account.Characters.size(), 12u);
    EXPECT_EQ(account.AHPrices->Items.size(), 2000u);
}

// One read made before the threads start serves as the reference. Each of the 4 threads then reads
// the same file 5 times, so 20 equal results mean that no call failed or disturbed another.
TEST(Reader, CallsRunSideBySide) {
    TempDir dir;
    const auto path = dir.write("VelmoraCompanion.lua", tools::generateSavedVariables(tools::GeneratorOptions::small()));
    const auto expected = ParseSavedVariables(path);
    ASSERT_TRUE(expected.has_value());
    std::vector<std::thread> threads;
    std::atomic<int> equal{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 5; ++i) {
                auto account = ParseSavedVariables(path);
                if (account && *account == *expected) ++equal;
            }
        });
    }
    // Joining comes before the counter is read, and also before the locals that the threads use by
    // reference go away.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(equal.load(), 20);
}

}  // namespace
}  // namespace velmora::savedvars
