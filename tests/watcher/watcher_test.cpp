#include "watcher/watcher.hpp"

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace velmora::watcher {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Bounds are generous: a loaded machine may deliver late, never early.
constexpr auto kPatience = 10s;
constexpr auto kNever = std::chrono::hours(1);

class Changes {
public:
    std::function<void()> action() {
        return [this] {
            std::lock_guard lock(mutex_);
            times_.push_back(Clock::now());
            cv_.notify_all();
        };
    }
    // Waits until at least `n` changes have run; false on time-out.
    bool waitFor(size_t n, std::chrono::milliseconds timeout = kPatience) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, timeout, [&] { return times_.size() >= n; });
    }
    size_t count() {
        std::lock_guard lock(mutex_);
        return times_.size();
    }
    Clock::time_point last() {
        std::lock_guard lock(mutex_);
        return times_.back();
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<Clock::time_point> times_;
};

void writeFile(const fs::path& path, std::string_view content) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::trunc);
    out << content;
}

class WatcherTest : public ::testing::Test {
protected:
    testing::TempDir dir;
    fs::path folder = dir.path() / "Account" / "ONE" / "SavedVariables";
    fs::path file = folder / "VelmoraCompanion.lua";
    Changes changes;
    TaskGroup actions;  // after what the actions use: joined first

    void SetUp() override { writeFile(file, "VelmoraDB = {}"); }
};

TEST_F(WatcherTest, QuickWritesGiveOneChangeAboutOneSecondAfterTheLast) {
    const auto debounce = Delays{}.debounce;
    ASSERT_EQ(debounce, 1000ms);
    Watcher watcher({file}, changes.action(), actions, {debounce, kNever});
    ASSERT_TRUE(watcher.Start());
    Clock::time_point lastWrite;
    for (int i = 0; i < 3; ++i) {
        writeFile(file, "VelmoraDB = { lastSync = " + std::to_string(i) + " }");
        lastWrite = Clock::now();
        if (i < 2) std::this_thread::sleep_for(150ms);
    }
    ASSERT_TRUE(changes.waitFor(1));
    EXPECT_GE(changes.last() - lastWrite, debounce - 50ms);
    std::this_thread::sleep_for(2 * debounce);
    EXPECT_EQ(changes.count(), 1u);
}

TEST_F(WatcherTest, ChangeSeenByNotificationAndPollGivesOne) {
    testing::LogCapture log;
    Watcher watcher({file}, changes.action(), actions, {1500ms, 50ms});
    ASSERT_TRUE(watcher.Start());
    writeFile(file, "VelmoraDB = { lastSync = 2 }");
    ASSERT_TRUE(changes.waitFor(1));
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(changes.count(), 1u);
    EXPECT_TRUE(log.contains("[Poll] SavedVariables file changed, triggering refresh..."));
    EXPECT_TRUE(log.contains("SavedVariables changed, triggering refresh..."));
}

TEST_F(WatcherTest, ChangeReportedBeforeThePollSeesItGivesOne) {
    // The notification's change is reported long before the poll's next
    // tick; that tick must not report the same write again.
    Watcher watcher({file}, changes.action(), actions, {100ms, 1500ms});
    ASSERT_TRUE(watcher.Start());
    writeFile(file, "VelmoraDB = { lastSync = 2 }");
    ASSERT_TRUE(changes.waitFor(1));
    std::this_thread::sleep_for(3500ms);
    EXPECT_EQ(changes.count(), 1u);
    // A later write is still a change.
    std::this_thread::sleep_for(20ms);
    writeFile(file, "VelmoraDB = { lastSync = 3 }");
    EXPECT_TRUE(changes.waitFor(2));
}

TEST_F(WatcherTest, PollReportsChangesInFoldersThatCannotBeWatched) {
    testing::LogCapture log;
    fs::path later = dir.path() / "Account" / "TWO" / "SavedVariables" / "VelmoraCompanion.lua";
    Watcher watcher({later}, changes.action(), actions, {100ms, 100ms});
    ASSERT_TRUE(watcher.Start());
    EXPECT_TRUE(log.contains("Warning: could not watch " + later.parent_path().string() + ": "));
    writeFile(later, "VelmoraDB = {}");
    EXPECT_TRUE(changes.waitFor(1));
}

TEST_F(WatcherTest, OtherFilesInTheFolderAreIgnored) {
    Watcher watcher({file}, changes.action(), actions, {100ms, 50ms});
    ASSERT_TRUE(watcher.Start());
    for (int i = 0; i < 3; ++i) {
        writeFile(folder / "OtherAddon.lua", "Other = " + std::to_string(i));
        writeFile(folder / "velmoracompanion.lua", "VelmoraDB = {}");
        std::this_thread::sleep_for(100ms);
    }
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(changes.count(), 0u);
}

TEST_F(WatcherTest, DeletionIsQuietAndRecreationIsReported) {
    struct Row {
        const char* label;
        Delays delays;
    };
    for (const Row& row : {Row{"notifications", {200ms, kNever}}, Row{"notifications and poll", {200ms, 50ms}}}) {
        Changes seen;
        writeFile(file, "VelmoraDB = {}");
        Watcher watcher({file}, seen.action(), actions, row.delays);
        ASSERT_TRUE(watcher.Start()) << row.label;
        fs::remove(file);
        std::this_thread::sleep_for(800ms);
        EXPECT_EQ(seen.count(), 0u) << row.label;
        writeFile(file, "VelmoraDB = { lastSync = 9 }");
        EXPECT_TRUE(seen.waitFor(1)) << row.label;
    }
}

TEST_F(WatcherTest, NothingRunsAfterStop) {
    Watcher watcher({file}, changes.action(), actions, {300ms, 50ms});
    ASSERT_TRUE(watcher.Start());
    writeFile(file, "VelmoraDB = { lastSync = 3 }");
    std::this_thread::sleep_for(100ms);
    watcher.Stop();
    auto before = Clock::now();
    watcher.Stop();
    EXPECT_LT(Clock::now() - before, 1s);
    writeFile(file, "VelmoraDB = { lastSync = 4 }");
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(changes.count(), 0u);
    EXPECT_FALSE(watcher.Start());
}

TEST_F(WatcherTest, StopWithoutStartIsSafe) {
    Watcher watcher({file}, changes.action(), actions);
    watcher.Stop();
    watcher.Stop();
    EXPECT_EQ(changes.count(), 0u);
}

TEST_F(WatcherTest, SetPathsMovesTheWatchToTheNewFiles) {
    fs::path other = dir.path() / "Account" / "TWO" / "SavedVariables" / "VelmoraCompanion.lua";
    writeFile(other, "VelmoraDB = {}");
    Watcher watcher({file}, changes.action(), actions, {200ms, kNever});
    ASSERT_TRUE(watcher.Start());
    ASSERT_TRUE(watcher.SetPaths({other}));
    writeFile(file, "VelmoraDB = { lastSync = 5 }");
    std::this_thread::sleep_for(800ms);
    EXPECT_EQ(changes.count(), 0u);
    writeFile(other, "VelmoraDB = { lastSync = 6 }");
    EXPECT_TRUE(changes.waitFor(1));
}

TEST_F(WatcherTest, PollPicksUpNewPathsOnItsNextTick) {
    fs::path other = dir.path() / "Account" / "TWO" / "SavedVariables" / "VelmoraCompanion.lua";
    writeFile(other, "VelmoraDB = {}");
    Watcher watcher({}, changes.action(), actions, {100ms, 100ms});
    ASSERT_TRUE(watcher.Start());
    ASSERT_TRUE(watcher.SetPaths({other}));
    EXPECT_TRUE(changes.waitFor(1));  // a file new to the baseline counts as a change
}

TEST_F(WatcherTest, TheActionMayStopAndDestroyItsOwnWatcher) {
    // The owner may give up the watcher from inside its action (say, when the
    // change shows the folder has gone): that stops it and nothing runs later.
    std::unique_ptr<Watcher> watcher;
    std::mutex mutex;
    std::condition_variable cv;
    int runs = 0;
    bool destroyed = false;
    watcher = std::make_unique<Watcher>(std::vector<fs::path>{file}, [&] {
        std::unique_lock lock(mutex);
        ++runs;
        if (!watcher) return;
        watcher->Stop();
        watcher.reset();
        destroyed = true;
        cv.notify_all();
    }, actions, Delays{100ms, 50ms});
    ASSERT_TRUE(watcher->Start());
    writeFile(file, "VelmoraDB = { lastSync = 7 }");
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(cv.wait_for(lock, kPatience, [&] { return destroyed; }));
    }
    writeFile(file, "VelmoraDB = { lastSync = 8 }");
    std::this_thread::sleep_for(600ms);
    std::lock_guard lock(mutex);
    EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace velmora::watcher
