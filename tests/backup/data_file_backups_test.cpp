#include "backup/data_file_backups.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "backup/zstd_codec.hpp"
#include "support/temp_dir.hpp"

namespace velmora::backup {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::SizeIs;
using velmora::testing::LogCapture;
using velmora::testing::readFile;

constexpr int64_t kDay = 86400;

class FakeActivity final : public GameActivity {
public:
    std::string game;
    std::optional<int64_t> changed;
    std::string runningGame() const override { return game; }
    std::optional<int64_t> lastChange(const fs::path&) const override { return changed; }
};

const FileSummary kFull{.characters = 4, .scanItems = 20000, .scanDays = 30};

std::string luaFile(int variant) {
    return "VelmoraDB = {\n  [\"version\"] = " + std::to_string(variant) + ",\n" + std::string(5000, 'x') +
           "\n}\n";
}

std::set<std::string> filesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

class DataFileBackupsTest : public ::testing::Test {
protected:
    velmora::testing::TempDir dir;
    ManualClock clock{1'797'336'000};  // 2026-12-15 12:00:00 UTC
    DataFileBackups backups{dir.path() / "backups", clock};
    FakeActivity quiet;
    fs::path target = dir.write("WTF/Account/ACC/SavedVariables/VelmoraCompanion.lua", luaFile(0));

    void SetUp() override { quiet.changed = clock.now() - 3600; }

    std::string keepOrFail(std::string_view bytes, FileSummary summary = kFull) {
        auto kept = backups.keep("ACC", bytes, summary);
        EXPECT_TRUE(kept) << kept.error().message();
        return kept ? kept->id : std::string();
    }
};

TEST_F(DataFileBackupsTest, CopiesAreTheOwnersAloneAndOlderOnesAreRestricted) {
    const auto mode = [](const fs::path& path) { return fs::status(path).permissions() & fs::perms::all; };
    const auto id = keepOrFail(luaFile(1));
    const auto copy = dir.path() / "backups" / "ACC" / id;
    EXPECT_EQ(mode(copy), fs::perms(0600));
    EXPECT_EQ(mode(copy.parent_path()), fs::perms(0700));

    // As an older version left them: readable by everyone.
    fs::permissions(dir.path() / "backups", fs::perms(0755));
    fs::permissions(copy.parent_path(), fs::perms(0755));
    fs::permissions(copy, fs::perms(0644));
    DataFileBackups reopened{dir.path() / "backups", clock};
    EXPECT_EQ(mode(dir.path() / "backups"), fs::perms(0700));
    EXPECT_EQ(mode(copy.parent_path()), fs::perms(0700));
    EXPECT_EQ(mode(copy), fs::perms(0600));
}

TEST_F(DataFileBackupsTest, KeepsOnlyWhenTheContentChanges) {
    auto first = backups.keep("ACC", luaFile(1), kFull);
    ASSERT_TRUE(first) << first.error().message();
    EXPECT_TRUE(first->kept);
    EXPECT_EQ(first->id.substr(0, 16), "20261215T120000Z");
    EXPECT_THAT(first->id, HasSubstr(".c4.i20000.d30."));

    clock.advance(60);
    auto same = backups.keep("ACC", luaFile(1), kFull);
    ASSERT_TRUE(same);
    EXPECT_FALSE(same->kept);
    EXPECT_EQ(same->id, first->id);

    auto changed = backups.keep("ACC", luaFile(2), kFull);
    ASSERT_TRUE(changed);
    EXPECT_TRUE(changed->kept);
    EXPECT_FALSE(changed->wipe);
    EXPECT_THAT(filesIn(dir.path() / "backups" / "ACC"), SizeIs(2));

    // Back to the first content: it differs from the newest copy, so it is kept again.
    auto back = backups.keep("ACC", luaFile(1), kFull);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->kept);
    EXPECT_NE(back->id, first->id);
}

TEST_F(DataFileBackupsTest, CopiesWithinOneSecondStayInOrder) {
    const auto a = keepOrFail(luaFile(1));
    const auto b = keepOrFail(luaFile(2));
    const auto c = keepOrFail(luaFile(1));
    auto listed = backups.list("ACC");
    ASSERT_TRUE(listed);
    ASSERT_THAT(*listed, SizeIs(3));
    EXPECT_EQ((*listed)[0].id, c);
    EXPECT_EQ((*listed)[1].id, b);
    EXPECT_EQ((*listed)[2].id, a);
    EXPECT_THAT(c, HasSubstr("T120000Z-2."));
}

TEST_F(DataFileBackupsTest, ListsNewestFirstWithoutDecompressing) {
    EXPECT_THAT(*backups.list("NOBODY"), SizeIs(0));
    keepOrFail(luaFile(1), {2, 100, 3});
    clock.advance(kDay);
    const std::string bigger = luaFile(2) + std::string(1000, 'y');
    keepOrFail(bigger, {3, 200, 4});
    dir.write("backups/ACC/notes.txt", "not a copy");

    auto listed = backups.list("ACC");
    ASSERT_TRUE(listed) << listed.error().message();
    ASSERT_THAT(*listed, SizeIs(2));
    const auto& newest = (*listed)[0];
    EXPECT_EQ(newest.time, clock.now());
    EXPECT_EQ(newest.summary, (FileSummary{3, 200, 4}));
    EXPECT_EQ(newest.originalSize, static_cast<int64_t>(bigger.size()));
    EXPECT_EQ(newest.compressedSize,
              static_cast<int64_t>(fs::file_size(dir.path() / "backups/ACC" / newest.id)));
    EXPECT_LT(newest.compressedSize, newest.originalSize);
    EXPECT_FALSE(newest.wiped);
    EXPECT_EQ((*listed)[1].time, clock.now() - kDay);
}

TEST_F(DataFileBackupsTest, MarksAWipeAndReportsWhatWasLost) {
    const auto good = keepOrFail(luaFile(1));
    clock.advance(3600);

    // The caller's counts do not matter for an empty file: it holds nothing.
    auto wiped = backups.keep("ACC", "", kFull);
    ASSERT_TRUE(wiped) << wiped.error().message();
    EXPECT_TRUE(wiped->kept);
    EXPECT_THAT(wiped->id, HasSubstr(".wiped.lua.zst"));
    ASSERT_TRUE(wiped->wipe);
    EXPECT_EQ(wiped->wipe->account, "ACC");
    EXPECT_EQ(wiped->wipe->lost, (WipeLoss{4, 20000, 30}));
    EXPECT_EQ(wiped->wipe->newestGood.id, good);

    // Read again unchanged: nothing new is written, the wipe is still told.
    auto again = backups.keep("ACC", "", {});
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->kept);
    ASSERT_TRUE(again->wipe);
    EXPECT_EQ(again->wipe->newestGood.id, good);

    // A wiped copy is never the good one a later cut scan is measured against.
    auto cut = backups.keep("ACC", luaFile(2), {4, 200, 30});
    ASSERT_TRUE(cut);
    ASSERT_TRUE(cut->wipe);
    EXPECT_EQ(cut->wipe->newestGood.id, good);
    EXPECT_EQ(cut->wipe->lost, (WipeLoss{0, 19800, 0}));

    auto normal = backups.keep("ACC", luaFile(3), {4, 19950, 31});
    ASSERT_TRUE(normal);
    EXPECT_FALSE(normal->wipe);
    EXPECT_THAT(normal->id, ::testing::Not(HasSubstr("wiped")));
}

TEST_F(DataFileBackupsTest, PrunesOverSimulatedMonths) {
    LogCapture log;
    // One new content a day for 200 days, at a varying time of day.
    for (int day = 0; day < 200; ++day) {
        if (day > 0) clock.advance(kDay + (day % 5) * 3600);
        keepOrFail(luaFile(day), kFull);
    }
    auto listed = backups.list("ACC");
    ASSERT_TRUE(listed);
    const int64_t now = clock.now();  // when the last pruning ran
    std::set<int64_t> days;
    std::set<std::string> months;
    int recent = 0;
    for (const auto& copy : *listed) {
        const int64_t age = now - copy.time;
        if (age < 7 * kDay) {
            ++recent;
        } else if (age < 90 * kDay) {
            EXPECT_TRUE(days.insert(copy.time / kDay).second) << "two copies on one day: " << copy.id;
        } else {
            EXPECT_TRUE(months.insert(copy.id.substr(0, 6)).second) << "two copies in one month: " << copy.id;
        }
    }
    EXPECT_GE(recent, 6);
    EXPECT_GE(days.size(), 75u);  // about one a day from 7 to 90 days back
    EXPECT_GE(months.size(), 3u);
    EXPECT_LT(listed->size(), 120u);
    EXPECT_TRUE(log.contains("[Backup] Pruned 1 copies of ACC ("));
    EXPECT_EQ(filesIn(dir.path() / "backups" / "ACC").size(), listed->size());
}

TEST_F(DataFileBackupsTest, HoldsTheSizeBudget) {
    const auto first = keepOrFail(luaFile(1));
    const int64_t oneCopy = (*backups.list("ACC"))[0].compressedSize;
    backups.setBudget(oneCopy * 3 + oneCopy / 2);
    for (int i = 2; i <= 6; ++i) keepOrFail(luaFile(i));
    auto listed = backups.list("ACC");
    ASSERT_TRUE(listed);
    EXPECT_THAT(*listed, SizeIs(3));
    EXPECT_NE(listed->back().id, first);
}

TEST_F(DataFileBackupsTest, TheBudgetCoversEveryAccount) {
    keepOrFail(luaFile(1));
    const int64_t oneCopy = (*backups.list("ACC"))[0].compressedSize;
    keepOrFail(luaFile(2));
    backups.setBudget(oneCopy * 4 + oneCopy / 2);
    for (int i = 3; i <= 8; ++i) ASSERT_TRUE(backups.keep("OTHER", luaFile(i), kFull));
    EXPECT_THAT(*backups.list("ACC"), SizeIs(2));
    EXPECT_THAT(*backups.list("OTHER"), SizeIs(2));
}

TEST_F(DataFileBackupsTest, RemovesTemporariesLeftByACrash) {
    keepOrFail(luaFile(1));
    dir.write("backups/ACC/.20261215T120000Z.c4.i20000.d30.s5036.0123456789abcdef.lua.zst.77.0.tmp", "half");
    keepOrFail(luaFile(2));
    EXPECT_THAT(filesIn(dir.path() / "backups" / "ACC"), SizeIs(2));
}

TEST_F(DataFileBackupsTest, RestoresAfterKeepingTheCurrentFile) {
    const auto old = keepOrFail(luaFile(7));
    clock.advance(kDay);
    fs::resize_file(target, 0);  // the game wrote it out empty
    keepOrFail("", {});
    quiet.changed = clock.now() - 120;

    auto restored = backups.restore("ACC", old, target, quiet, {});
    ASSERT_TRUE(restored) << restored.error().message();
    EXPECT_EQ(readFile(target), luaFile(7));
    EXPECT_EQ(restored->restoredId, old);
    // The empty file was kept already; the safety copy is that copy.
    EXPECT_THAT(restored->safetyCopyId, HasSubstr(".wiped."));
    // The restored content is the newest copy: the wipe is over.
    auto afterRestore = *backups.list("ACC");
    ASSERT_THAT(afterRestore, SizeIs(3));
    EXPECT_FALSE(afterRestore[0].wiped);
    EXPECT_EQ(afterRestore[0].hash, afterRestore[2].hash);
    EXPECT_EQ(afterRestore[1].id, restored->safetyCopyId);

    // A current file not kept before becomes a copy first, and restoring it
    // undoes the restore.
    clock.advance(kDay);
    fs::remove(target);
    auto current = dir.write("WTF/Account/ACC/SavedVariables/VelmoraCompanion.lua", luaFile(8));
    auto second = backups.restore("ACC", old, current, quiet, kFull);
    ASSERT_TRUE(second) << second.error().message();
    EXPECT_EQ(readFile(current), luaFile(7));
    ASSERT_FALSE(second->safetyCopyId.empty());
    EXPECT_EQ((*backups.list("ACC"))[1].id, second->safetyCopyId);
    ASSERT_TRUE(backups.restore("ACC", second->safetyCopyId, current, quiet, kFull));
    EXPECT_EQ(readFile(current), luaFile(8));
}

TEST_F(DataFileBackupsTest, RestoreIsRefusedWhileTheGameRunsOrWrites) {
    const auto id = keepOrFail(luaFile(1));
    fs::resize_file(target, 10);
    const std::string before = readFile(target);

    FakeActivity running = quiet;
    running.game = "wowclassic.exe";
    auto refused = backups.restore("ACC", id, target, running, {});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(),
              "the game is running (wowclassic.exe) - close it before restoring a copy");

    FakeActivity writing = quiet;
    writing.changed = clock.now() - 5;
    refused = backups.restore("ACC", id, target, writing, {});
    ASSERT_FALSE(refused);
    EXPECT_THAT(refused.error().message(), HasSubstr("changed less than a minute ago"));

    EXPECT_EQ(readFile(target), before);
    EXPECT_THAT(*backups.list("ACC"), SizeIs(1));  // nothing kept either
}

TEST_F(DataFileBackupsTest, AnInterruptedRestoreLeavesTheOldFileWhole) {
    const auto id = keepOrFail(luaFile(1));
    dir.write("WTF/Account/ACC/SavedVariables/VelmoraCompanion.lua", luaFile(2));
    for (auto step : {platform::WriteStep::Write, platform::WriteStep::Rename}) {
        backups.setRestoreWriteFault([step](platform::WriteStep now) { return now == step; });
        auto failed = backups.restore("ACC", id, target, quiet, kFull);
        ASSERT_FALSE(failed);
        EXPECT_THAT(failed.error().message(), HasSubstr("cannot restore copy " + id));
        EXPECT_EQ(readFile(target), luaFile(2));
        EXPECT_EQ(filesIn(target.parent_path()), std::set<std::string>{"VelmoraCompanion.lua"});
    }
    backups.setRestoreWriteFault({});
    ASSERT_TRUE(backups.restore("ACC", id, target, quiet, kFull));
    EXPECT_EQ(readFile(target), luaFile(1));
}

TEST_F(DataFileBackupsTest, RefusesHostileAccountsAndCopyIds) {
    const auto id = keepOrFail(luaFile(1));
    for (const char* account : {"../x", "..", "/etc", "/tmp/evil", "a/b", ""}) {
        auto kept = backups.keep(account, "x", {});
        ASSERT_FALSE(kept) << account;
        EXPECT_THAT(kept.error().message(), HasSubstr("invalid account name"));
        EXPECT_FALSE(backups.list(account)) << account;
        EXPECT_FALSE(backups.restore(account, id, target, quiet, {})) << account;
    }
    for (const auto& copyId : std::vector<std::string>{"../ACC/" + id, "/etc/passwd",
                                                       "../../WTF/Account/ACC/SavedVariables/x", ""}) {
        auto refused = backups.restore("ACC", copyId, target, quiet, {});
        ASSERT_FALSE(refused) << copyId;
        EXPECT_THAT(refused.error().message(), HasSubstr("invalid copy id"));
    }
    auto missing =
        backups.restore("ACC", "20200101T000000Z.c1.i0.d0.s5.0123456789abcdef.lua.zst", target, quiet, {});
    ASSERT_FALSE(missing);
    EXPECT_THAT(missing.error().message(), HasSubstr("no such copy of ACC"));
    EXPECT_EQ(filesIn(dir.path()), (std::set<std::string>{"WTF", "backups"}));
    EXPECT_EQ(filesIn(dir.path() / "backups"), std::set<std::string>{"ACC"});
}

TEST_F(DataFileBackupsTest, ADamagedCopyGivesAClearError) {
    const std::string name = "20261201T000000Z.c1.i0.d0.s5.0123456789abcdef.lua.zst";
    dir.write("backups/ACC/" + name, "this is not zstd");
    auto refused = backups.restore("ACC", name, target, quiet, {});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "cannot restore copy " + name + ": not a zstd compressed file");

    const auto real = keepOrFail(luaFile(1));
    const auto path = dir.path() / "backups" / "ACC" / real;
    const auto frame = readFile(path);
    dir.write("backups/ACC/" + real, frame.substr(0, frame.size() - 8));
    refused = backups.restore("ACC", real, target, quiet, {});
    ASSERT_FALSE(refused);
    EXPECT_THAT(refused.error().message(), HasSubstr("the copy is damaged"));

    // Whole, but not what its name says.
    const std::string other = "20261201T000001Z.c1.i0.d0.s5.0123456789abcdef.lua.zst";
    dir.write("backups/ACC/" + other, *compress("hello"));
    refused = backups.restore("ACC", other, target, quiet, {});
    ASSERT_FALSE(refused);
    EXPECT_THAT(refused.error().message(), HasSubstr("does not match its name"));
    EXPECT_EQ(readFile(target), luaFile(0));
}

}  // namespace
}  // namespace velmora::backup
