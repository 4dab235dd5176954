// The copies of the game's data files as the app keeps them: one per new
// content read, a wipe told to the page once, and a restore that refuses
// names outside the game folder and a file still being written.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>

#include "app/app.hpp"
#include "discovery/game_files.hpp"
#include "support/app_config.hpp"
#include "support/temp_dir.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs a complete App on a temporary game folder that holds one account, ACC, with three
// characters. Tests rewrite that account's file, read the account to trigger a copy, and then
// wait, because copies and events arrive later than the answer. Events are collected under
// eventsMu since the sink may be called from a thread other than the test's.
class AppBackupsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The user folders are redirected first, because the database comes into being in
        // buildServices.
        testing::isolateUserFolders(dir.path());
        app.buildServices();
        // Name and JSON arguments are joined into one string, so a test can select by the name in
        // front and search the arguments behind it.
        app.core().setEventSink([this](const std::string& name, const std::string& args) {
            std::lock_guard lock(eventsMu);
            events.push_back(name + args);
        });
        // SetWoWPath refuses a folder without WTF, so the data file and its folders must be there
        // before it is called.
        write(3);
        ASSERT_TRUE(app.account().SetWoWPath(installation.string()));
    }
    // eventsMu and events are declared after app and therefore destroyed before it. Shutting down
    // here ends the app's work while the sink can still use them.
    void TearDown() override { app.shutdown(); }

    // Replaces the whole file with characters C0-R up to the given count, so a different count is
    // what makes the content new.
    void write(int characters) {
        std::vector<testing::FakeCharacter> list;
        for (int i = 0; i < characters; ++i)
            list.push_back({fmt::format("C{}-R", i), fmt::format("C{}", i), 70, 1000 + i, 2});
        testing::writeDataFile(dir, installation, "ACC", testing::luaDataFile(list));
    }
    // Copies are kept on a task after the answer: wait until `count` are there.
    std::vector<backup::DataFileCopy> copiesOnceThere(size_t count) {
        // Gives up after 200 x 25 ms, or 5 seconds, and returns an empty list, which the callers'
        // size checks report. More copies than asked for are returned too, so a surplus also fails
        // those checks.
        for (int i = 0; i < 200; ++i) {
            auto accounts = app.account().ListDataFileCopies();
            if (accounts && !accounts->empty() && accounts->front().copies.size() >= count)
                return accounts->front().copies;
            std::this_thread::sleep_for(25ms);
        }
        return {};
    }
    std::vector<std::string> seen(const std::string& prefix) {
        std::lock_guard lock(eventsMu);
        std::vector<std::string> matching;
        for (const auto& event : events)
            if (event.starts_with(prefix)) matching.push_back(event);
        return matching;
    }
    fs::path file() const { return testing::dataFilePath(installation, "ACC"); }
    // Restoring refuses a file written a moment ago as possibly still in use; five minutes of age
    // gets past that check.
    void ageFile() { fs::last_write_time(file(), fs::file_time_type::clock::now() - 5min); }

    testing::TempDir dir;
    // The initialisers here and of app use dir, so dir has to stay declared above them.
    fs::path installation = dir.path() / "World of Warcraft" / "_anniversary_";
    App app{testing::appConfigUnder(dir.path())};
    std::mutex eventsMu;
    std::vector<std::string> events;
};

TEST_F(AppBackupsTest, EachNewContentReadIsKeptOnce) {
    ASSERT_TRUE(app.account().GetAccountData());
    auto copies = copiesOnceThere(1);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].summary.characters, 3);
    EXPECT_FALSE(copies[0].wiped);

    // Read again unchanged: answered from memory, nothing new kept.
    ASSERT_TRUE(app.account().GetAccountData());
    // copiesOnceThere returns as soon as one copy exists, so this pause gives a wrongly made
    // second one time to show up.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(copiesOnceThere(1).size(), 1u);

    write(4);
    ASSERT_TRUE(app.account().GetAccountData());
    copies = copiesOnceThere(2);
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0].summary.characters, 4) << "newest first";
}

TEST_F(AppBackupsTest, AWipedFileIsToldToThePageOnce) {
    ASSERT_TRUE(app.account().GetAccountData());
    // A wipe is measured against an earlier good copy, so one must be kept before the file is
    // emptied. Its three characters and its id come back in the event below.
    const auto good = copiesOnceThere(1);
    ASSERT_EQ(good.size(), 1u);

    testing::writeDataFile(dir, installation, "ACC", testing::luaDataFile({}));
    (void)app.account().GetAccountData();  // no characters: the cached copy or an error answers
    const auto copies = copiesOnceThere(2);
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_TRUE(copies[0].wiped);
    std::vector<std::string> wipes;
    // The copy can be listed before its event reaches the sink, so this waits up to 2.5 seconds
    // more for it.
    for (int i = 0; i < 100 && (wipes = seen("data-file-wiped")).empty(); ++i) std::this_thread::sleep_for(25ms);
    ASSERT_EQ(wipes.size(), 1u);
    EXPECT_THAT(wipes[0], ::testing::HasSubstr(R"("account":"ACC")"));
    EXPECT_THAT(wipes[0], ::testing::HasSubstr(R"("lostCharacters":3)"));
    EXPECT_THAT(wipes[0], ::testing::HasSubstr(good[0].id));
}

TEST_F(AppBackupsTest, RestorePutsACopyBackAndKeepsTheFileAsItWas) {
    ASSERT_TRUE(app.account().GetAccountData());
    const auto first = copiesOnceThere(1);
    ASSERT_EQ(first.size(), 1u);
    // This makes the file differ from the first copy and also sets its time to now, which is why
    // the restore below is refused.
    write(1);

    auto refused = app.account().RestoreDataFileCopy("ACC", first[0].id);
    ASSERT_FALSE(refused) << "the file was written a moment ago";

    ageFile();
    auto restored = app.account().RestoreDataFileCopy("ACC", first[0].id);
    ASSERT_TRUE(restored) << restored.error().message();
    EXPECT_EQ(restored->restoredId, first[0].id);
    EXPECT_FALSE(restored->safetyCopyId.empty());
    auto account = app.account().GetAccountData();
    ASSERT_TRUE(account);
    // Three characters instead of one show that the account is read from the restored file, not
    // from what write(1) left.
    EXPECT_EQ(account->Characters.size(), 3u);
    EXPECT_FALSE(seen("data-updated").empty());
}

TEST_F(AppBackupsTest, RestoreRefusesWhatTheGameFolderDoesNotHold) {
    ASSERT_TRUE(app.account().GetAccountData());
    const auto first = copiesOnceThere(1);
    ASSERT_EQ(first.size(), 1u);
    // With the file aged, its recent write cannot be the reason for a refusal. The first loop
    // pairs bad accounts with a real copy id and the second pairs bad ids with the real account,
    // so each refusal has a single cause.
    ageFile();
    for (const std::string account : {"OTHER", "../ACC", "", "/etc"}) {
        auto refused = app.account().RestoreDataFileCopy(account, first[0].id);
        ASSERT_FALSE(refused) << account;
    }
    for (const std::string copy : {"../../x", "/etc/passwd", "nonsense"}) {
        auto refused = app.account().RestoreDataFileCopy("ACC", copy);
        ASSERT_FALSE(refused) << copy;
    }
}

TEST(AppBackupBudgetTest, TheBudgetIsAKeptSettingWithinSaneBounds) {
    testing::TempDir dir;
    testing::isolateUserFolders(dir.path());
    {
        // The inner scope destroys the first App before a second one opens the same user folders.
        App app{"http://127.0.0.1:9"};
        EXPECT_FALSE(app.account().GetDataFileCopyBudget()) << "no database yet";
        app.buildServices();
        auto budget = app.account().GetDataFileCopyBudget();
        ASSERT_TRUE(budget) << budget.error().message();
        EXPECT_EQ(*budget, 500);
        // 49 lies just under the 50 MB named in the message, and 1024 * 1024 + 1 MB is one above a
        // tebibyte.
        for (int64_t refused : {int64_t{-5}, int64_t{0}, int64_t{49}, int64_t{1024} * 1024 + 1}) {
            auto set = app.account().SetDataFileCopyBudget(refused);
            ASSERT_FALSE(set) << refused;
            EXPECT_THAT(set.error().message(), ::testing::HasSubstr("between 50 MB and"));
        }
        ASSERT_TRUE(app.account().SetDataFileCopyBudget(120));
        EXPECT_EQ(*app.account().GetDataFileCopyBudget(), 120);
        app.shutdown();
    }
    // This App shares nothing with the first but the folders on disk, so 120 instead of the
    // default 500 must come from the database.
    App next{"http://127.0.0.1:9"};
    next.buildServices();
    EXPECT_EQ(*next.account().GetDataFileCopyBudget(), 120) << "kept across starts";
    next.shutdown();
}

}  // namespace
}  // namespace velmora
