/*
 * Runs each task on its own thread and clears away finished ones whenever another starts. The
 * mutex guards the list and the stopping flag, but is not held while threads are joined.
 */
#include "core/task_group.hpp"

#include <algorithm>

namespace velmora {

bool TaskGroup::start(std::function<void(std::stop_token)> task) {
    std::vector<Task> finished;  // joined outside the lock; they have returned already
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    auto firstFinished = std::stable_partition(tasks_.begin(), tasks_.end(), [](const Task& t) { return !t.done->load(); });
    std::move(firstFinished, tasks_.end(), std::back_inserter(finished));
    tasks_.erase(firstFinished, tasks_.end());

    auto done = std::make_shared<std::atomic<bool>>(false);
    tasks_.push_back(Task{done, std::jthread([done, task = std::move(task)](std::stop_token stop) {
                              task(stop);
                              done->store(true);
                          })});
    return true;
}

void TaskGroup::stopAndJoin() {
    std::vector<Task> all;
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so a concurrent start() either has its task in the swapped list or
        // returns false.
        stopping_ = true;
        all.swap(tasks_);
    }
    // All are asked before the first join, so they wind down side by side.
    for (auto& task : all) task.thread.request_stop();
    for (auto& task : all) {
        if (task.thread.joinable()) task.thread.join();
    }
}

}  // namespace velmora
