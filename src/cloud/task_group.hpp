#pragma once
// Background tasks that must not outlive their owner: each runs on a thread of
// its own; wait() (and the destructor) joins every one still running.

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace velmora::cloud {

class TaskGroup {
public:
    TaskGroup() = default;
    ~TaskGroup() { wait(); }
    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;

    void start(std::function<void()> task);
    // Joins every task started so far.
    void wait();

private:
    struct Task {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    // Joins the tasks that have already ended. Caller holds mutex_.
    void reapFinished();

    std::mutex mutex_;
    std::list<Task> tasks_;
};

}  // namespace velmora::cloud
