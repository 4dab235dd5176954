#pragma once
// The periodic clean-ups: each area removes what it keeps no longer (expired
// tokens and sign-ins, questions beyond their retention, price reports beyond
// the window), now and then on a task of its own.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "core/clock.hpp"
#include "core/result.hpp"

namespace velmora::cloudservice {

// What one round removed, of what the log reports.
struct PruneCounts {
    int64_t tokens = 0;
    int64_t queryLog = 0;
    int64_t prices = 0;
};

// One area's clean-up at `now`; it adds what it removed to `removed`.
using CleanUp = std::function<Status(int64_t now, PruneCounts& removed)>;

class Maintenance {
public:
    explicit Maintenance(const Clock& clock) : clock_(clock) {}
    // Ends the task, after the round it is in.
    ~Maintenance();
    Maintenance(const Maintenance&) = delete;
    Maintenance& operator=(const Maintenance&) = delete;

    void add(CleanUp cleanUp) { cleanUps_.push_back(std::move(cleanUp)); }

    // Runs every clean-up once, in the order added; stops at the first that
    // fails.
    Result<PruneCounts> runOnce();
    // Runs runOnce() now and then every `every` on a task of its own.
    void start(std::chrono::seconds every);

private:
    const Clock& clock_;
    std::vector<CleanUp> cleanUps_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread task_;
};

}  // namespace velmora::cloudservice
