#pragma once
// The process environment, read in one place so that its text form (UTF-8
// here, UTF-16 on Windows) is converted in one place too.

#include <string>

namespace velmora::platform {

// The value of the variable `name`; empty when it is unset or empty.
std::string environmentValue(const char* name);

}  // namespace velmora::platform
