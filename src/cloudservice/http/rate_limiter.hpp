#pragma once
// Requests per caller and time window, counted in memory, for what costs the
// service per request: knowledge and chat answers (with a model, money) and
// raid-log look-ups (the service's Warcraft Logs quota).

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace velmora::cloudservice {

class RateLimiter {
public:
    // `perWindow` of 0 means no limit.
    RateLimiter(int64_t perWindow, int64_t windowSeconds);

    // Counts one request of `caller` at `now`: 0 when it may go ahead, else
    // the seconds until the caller's window ends.
    int64_t take(const std::string& caller, int64_t now);

private:
    struct Window {
        int64_t start = 0;
        int64_t count = 0;
    };

    int64_t perWindow_;
    int64_t windowSeconds_;
    std::mutex mutex_;
    std::unordered_map<std::string, Window> windows_;
};

}  // namespace velmora::cloudservice
