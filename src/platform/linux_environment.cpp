/*
 * Reads an environment variable, giving an empty string when it is unset.
 */
#include <cstdlib>

#include "platform/environment.hpp"

namespace velmora::platform {

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

}  // namespace velmora::platform
