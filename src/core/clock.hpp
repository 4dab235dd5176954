#pragma once
// An injectable source of the current time, so rules about "300 seconds later"
// or "the last 30 days" are tested without sleeping.

#include <atomic>
#include <cstdint>
#include <ctime>

namespace velmora {

class Clock {
public:
    virtual ~Clock() = default;
    // Unix seconds.
    virtual int64_t now() const = 0;
};

class SystemClock final : public Clock {
public:
    int64_t now() const override { return static_cast<int64_t>(std::time(nullptr)); }
    static const SystemClock& instance() {
        static const SystemClock clock;
        return clock;
    }
};

// A clock the tests set and move by hand.
class ManualClock final : public Clock {
public:
    explicit ManualClock(int64_t start = 1'700'000'000) : now_(start) {}
    int64_t now() const override { return now_.load(); }
    void set(int64_t seconds) { now_.store(seconds); }
    void advance(int64_t seconds) { now_.fetch_add(seconds); }

private:
    std::atomic<int64_t> now_;
};

}  // namespace velmora
