#pragma once
// SIGINT and SIGTERM turned into an ordinary call on a thread of its own, so a
// server can stop in order (watcher, database) instead of dying in a handler.

#include <functional>
#include <memory>

namespace velmora::platform {

class StopSignals {
public:
    // Blocks the signals in the calling thread and in every thread it starts
    // afterwards: construct it before any other thread exists.
    StopSignals();
    // Stops watching and restores the signal mask.
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Calls `action` once, on the watch thread, for the first stop signal
    // (one that arrived before this call included).
    void watch(std::function<void()> action);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace velmora::platform
