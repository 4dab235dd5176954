#pragma once
// Shared helpers of the phase tests: a fixed time zone and file reading.

#include <filesystem>
#include <string>

#include "support/scoped_time_zone.hpp"
#include "support/temp_dir.hpp"

namespace velmora::phases::testing {

using velmora::testing::ScopedTimeZone;
using velmora::testing::readFile;

}  // namespace velmora::phases::testing
