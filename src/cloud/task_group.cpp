/*
 * Runs each task on its own thread, joining finished ones at the next start() and the rest in
 * wait().
 */
#include "cloud/task_group.hpp"

namespace velmora::cloud {

void TaskGroup::start(std::function<void()> task) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard lock(mutex_);
    reapFinished();
    tasks_.push_back({std::thread([task = std::move(task), done] {
                          task();
                          done->store(true);
                      }),
                      done});
}

void TaskGroup::reapFinished() {
    for (auto it = tasks_.begin(); it != tasks_.end();) {
        if (it->done->load()) {
            it->thread.join();
            it = tasks_.erase(it);
        } else {
            ++it;
        }
    }
}

void TaskGroup::wait() {
    std::list<Task> running;
    {
        std::lock_guard lock(mutex_);
        // Taking the list under the lock and joining outside it keeps mutex_ free, so a running
        // task can still call start().
        running.swap(tasks_);
    }
    for (auto& task : running) task.thread.join();
}

}  // namespace velmora::cloud
