#pragma once
// SIGINT and SIGTERM turned into an ordinary call on a thread of its own, so a
// server can stop in order (watcher, database) instead of dying in a handler.

#include <functional>
#include <memory>

namespace velmora::platform {

class StopSignals {
public:
    // Takes over both signals (one instance at a time); a signal that comes
    // before watch() is kept for it.
    StopSignals();
    // Stops watching and restores the previous handling.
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
