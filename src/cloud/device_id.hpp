#pragma once
// The installation's identity towards the cloud service.

#include <string>

namespace velmora::cloud {

// A random version-4 UUID: 36 characters, lower-case hex in 8-4-4-4-12 groups.
std::string newDeviceID();

}  // namespace velmora::cloud
