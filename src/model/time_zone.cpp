#include "model/time_zone.hpp"

#include "platform/local_time.hpp"

namespace velmora::model {

TimeZone TimeZone::utc() { return fixed(0); }

TimeZone TimeZone::fixed(int64_t offsetSeconds) {
    return TimeZone([offsetSeconds](int64_t) { return offsetSeconds; });
}

TimeZone TimeZone::local() {
    return TimeZone([](int64_t unixSeconds) -> int64_t {
        auto local = platform::localTime(unixSeconds);
        return local ? local->utcOffset : 0;
    });
}

int64_t TimeZone::instantOfWallClock(int64_t wallSeconds) const {
    // Two rounds settle every ordinary offset change; in a gap or overlap the
    // second guess is as good an answer as any.
    const int64_t guess = wallSeconds - offsetAt(wallSeconds);
    return wallSeconds - offsetAt(guess);
}

}  // namespace velmora::model
