/*
 * Fixed windows per caller, kept in a map under one mutex; a window begins with the caller's first
 * request after the last one ended.
 */
#include "cloudservice/http/rate_limiter.hpp"

#include <algorithm>

namespace velmora::cloudservice {

namespace {
// Callers remembered before finished windows are dropped.
constexpr size_t kPruneAt = 100'000;
}  // namespace

RateLimiter::RateLimiter(int64_t perWindow, int64_t windowSeconds)
    : perWindow_(perWindow), windowSeconds_(std::max<int64_t>(windowSeconds, 1)) {}

// With 2 per 60 seconds, requests at 100 and 110 pass, one at 120 gets 40, and one at 160 opens a
// new window. Refused requests are not counted.
int64_t RateLimiter::take(const std::string& caller, int64_t now) {
    if (perWindow_ <= 0) return 0;
    std::lock_guard lock(mutex_);
    if (windows_.size() >= kPruneAt) {
        // Dropping ended windows loses nothing, as the caller's next request would restart them
        // anyway.
        std::erase_if(windows_, [&](const auto& entry) { return entry.second.start + windowSeconds_ <= now; });
    }
    Window& w = windows_[caller];
    if (w.start + windowSeconds_ <= now) w = Window{now, 0};
    if (w.count >= perWindow_) return std::max<int64_t>(w.start + windowSeconds_ - now, 1);
    ++w.count;
    return 0;
}

}  // namespace velmora::cloudservice
