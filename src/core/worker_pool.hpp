#pragma once
// A bounded pool of worker threads for short jobs from outside (page calls,
// developer server connections): threads are added while every one is busy,
// up to a bound; past it, jobs wait their turn.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace velmora {

class WorkerPool {
public:
    explicit WorkerPool(size_t maxThreads) : maxThreads_(maxThreads) {}
    ~WorkerPool() { finish(); }
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // False once finish has begun, or when no thread can be started at all.
    bool submit(std::function<void()> job);
    // Refuses new jobs, runs the queued ones to their end and joins every thread.
    void finish();

private:
    void work();

    const size_t maxThreads_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    size_t idle_ = 0;
    bool stopping_ = false;
};

}  // namespace velmora
