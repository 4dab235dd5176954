#pragma once
// Runs each connection of the developer server on a thread of its own, up to a
// bound, so that long-lived event streams never starve ordinary requests (the
// HTTP library's default is a small fixed pool).

#include <cstddef>
#include <functional>

#include <httplib.h>

#include "core/worker_pool.hpp"

namespace velmora::devserver {

class ConnectionThreads final : public httplib::TaskQueue {
public:
    explicit ConnectionThreads(size_t maxThreads) : pool_(maxThreads) {}
    ~ConnectionThreads() override { shutdown(); }

    void enqueue(std::function<void()> job) override { (void)pool_.submit(std::move(job)); }
    // Runs the queued jobs to their end, then joins every thread.
    void shutdown() override { pool_.finish(); }

private:
    WorkerPool pool_;
};

}  // namespace velmora::devserver
