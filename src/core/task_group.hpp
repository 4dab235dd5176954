#pragma once
// Background tasks owned by one object: each runs on a thread of its own and
// gets a stop token; the owner stops and joins them all before it goes away.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace velmora {

class TaskGroup {
public:
    TaskGroup() = default;
    ~TaskGroup() { stopAndJoin(); }
    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;

    // False once stopAndJoin has begun.
    bool start(std::function<void(std::stop_token)> task);
    // Requests stop on every task, then waits for all of them.
    void stopAndJoin();

private:
    struct Task {
        std::shared_ptr<std::atomic<bool>> done;
        std::jthread thread;
    };

    std::mutex mutex_;
    std::vector<Task> tasks_;
    bool stopping_ = false;
};

}  // namespace velmora
