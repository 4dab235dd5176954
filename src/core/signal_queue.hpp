#pragma once
// A queue holding at most one pending signal: senders never block, and several
// signals sent before a read collapse into one.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace velmora {

class SignalQueue {
public:
    // Returns false when a signal was already pending (this one is dropped).
    bool trySend() {
        {
            std::lock_guard lock(mutex_);
            if (pending_) return false;
            pending_ = true;
        }
        ready_.notify_one();
        return true;
    }

    // Takes the pending signal, waiting at most `timeout`; false when none came.
    bool waitFor(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        if (!ready_.wait_for(lock, timeout, [&] { return pending_; })) return false;
        pending_ = false;
        return true;
    }

    bool tryTake() {
        std::lock_guard lock(mutex_);
        bool had = pending_;
        pending_ = false;
        return had;
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    bool pending_ = false;
};

}  // namespace velmora
