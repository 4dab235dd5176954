#pragma once
// Watches the addon's SavedVariables files and runs an action once a change
// has settled. File notifications on the files' folders and a poll of their
// modification times both feed one debounce timer.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/result.hpp"
#include "core/task_group.hpp"

namespace velmora::platform {
class FileNotifier;
}

namespace velmora::watcher {

struct Delays {
    std::chrono::milliseconds debounce{1000};
    std::chrono::milliseconds pollInterval{3000};
};

class Watcher {
public:
    // The action runs on a task of `actions`, never on the watcher's own
    // tasks, so it may stop and even destroy the watcher. `actions` outlives it.
    Watcher(std::vector<std::filesystem::path> paths, std::function<void()> onChange, TaskGroup& actions,
            Delays delays = {});
    // Stops the watcher (see Stop).
    ~Watcher();
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

    // Starts the notification and poll tasks; fails when notifications cannot
    // be set up at all (then nothing runs). A watcher starts at most once.
    Status Start();
    // Ends both tasks and cancels a pending change; waits for the tasks and
    // for an action already running, unless called from that action itself.
    // A second call returns at once.
    void Stop();
    // Replaces the watched files while running; the poll sees them next tick.
    Status SetPaths(std::vector<std::filesystem::path> paths);

private:
    using Times = std::vector<std::pair<std::filesystem::path, std::filesystem::file_time_type>>;

    void notificationTask();
    void pollTask(Times baseline);
    void timerTask();
    void debouncedOnChange();
    void watchFolders(const std::vector<std::filesystem::path>& paths);
    static Times modificationTimes(const std::vector<std::filesystem::path>& paths);

    // What an action shares with the watcher: it may outlive the watcher
    // when the action destroys it.
    struct Actions {
        std::mutex mu;
        std::condition_variable idle;
        std::mutex serial;  // one action at a time, in order
        int running = 0;
        bool stopped = false;
    };
    void runAction();
    void stopActions();

    const std::function<void()> onChange_;
    TaskGroup& actionTasks_;
    const std::shared_ptr<Actions> actions_ = std::make_shared<Actions>();
    const Delays delays_;

    std::mutex mu_;
    std::condition_variable wake_;
    std::vector<std::filesystem::path> paths_;
    std::optional<std::chrono::steady_clock::time_point> deadline_;  // the pending debounce timer
    std::optional<Times> reportedTimes_;  // the files' times when the action last ran, for the poll
    bool stopped_ = false;
    bool started_ = false;
    std::unique_ptr<platform::FileNotifier> notifier_;

    std::thread notificationThread_;
    std::thread pollThread_;
    std::thread timerThread_;
};

}  // namespace velmora::watcher
