#pragma once
// A local time zone as a function from an instant to its UTC offset, so date
// windows ("the last 7 days") can be tested in any zone and across DST changes.

#include <cstdint>
#include <functional>

namespace velmora::model {

class TimeZone {
public:
    // Seconds east of UTC in effect at the given Unix second.
    using OffsetFunction = std::function<int64_t(int64_t unixSeconds)>;

    explicit TimeZone(OffsetFunction offset) : offset_(std::move(offset)) {}

    static TimeZone utc();
    static TimeZone fixed(int64_t offsetSeconds);
    // The process's zone (TZ or the system's zone).
    static TimeZone local();

    int64_t offsetAt(int64_t unixSeconds) const { return offset_(unixSeconds); }

    // The instant whose local wall-clock reading is `wallSeconds` (Unix seconds
    // counted on the local clock). In a gap or an overlap either candidate may
    // be answered.
    int64_t instantOfWallClock(int64_t wallSeconds) const;

private:
    OffsetFunction offset_;
};

}  // namespace velmora::model
