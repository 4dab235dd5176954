#pragma once
// Shared helpers of the phase tests: a fixed time zone and file reading.

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "support/temp_dir.hpp"

namespace velmora::phases::testing {

// Sets TZ for the lifetime of the object so local-time texts are predictable.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) saved_ = old, hadOld_ = true;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ScopedTimeZone() {
        if (hadOld_) {
            ::setenv("TZ", saved_.c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

private:
    std::string saved_;
    bool hadOld_ = false;
};

using velmora::testing::readFile;

}  // namespace velmora::phases::testing
