#pragma once
// Runs each connection of the developer server on a thread of its own, up to a
// bound, so that long-lived event streams never starve ordinary requests (the
// HTTP library's default is a small fixed pool).

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <httplib.h>

namespace velmora::devserver {

class ConnectionThreads final : public httplib::TaskQueue {
public:
    explicit ConnectionThreads(size_t maxThreads) : maxThreads_(maxThreads) {}
    ~ConnectionThreads() override { shutdown(); }

    void enqueue(std::function<void()> job) override;
    // Runs the queued jobs to their end, then joins every thread.
    void shutdown() override;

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

}  // namespace velmora::devserver
