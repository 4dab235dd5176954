#include "core/worker_pool.hpp"

#include <system_error>

namespace velmora {

bool WorkerPool::submit(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return false;
        jobs_.push_back(std::move(job));
        // Grow only when no idle thread is left for the jobs waiting.
        if (jobs_.size() > idle_ && threads_.size() < maxThreads_) {
            try {
                threads_.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                // The threads there are take the job in turn; with none, nobody would.
                if (threads_.empty()) {
                    jobs_.pop_back();
                    return false;
                }
            }
        }
    }
    wake_.notify_one();
    return true;
}

void WorkerPool::finish() {
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        threads.swap(threads_);
    }
    wake_.notify_all();
    for (auto& thread : threads) {
        if (thread.joinable()) thread.join();
    }
}

void WorkerPool::work() {
    std::unique_lock lock(mutex_);
    while (true) {
        ++idle_;
        wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
        --idle_;
        if (jobs_.empty()) return;  // stopping and nothing left
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        job();
        lock.lock();
    }
}

}  // namespace velmora
