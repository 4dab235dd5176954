#include "updater/version.hpp"

#include <array>
#include <cstdint>
#include <limits>

namespace velmora::updater {
namespace {

// An optional sign and the leading decimal digits, after leading blanks; values
// beyond 64 bits saturate rather than wrap.
int64_t leadingNumber(std::string_view part) {
    size_t i = 0;
    while (i < part.size() && (part[i] == ' ' || part[i] == '\t' || part[i] == '\n' || part[i] == '\r' ||
                               part[i] == '\v' || part[i] == '\f'))
        ++i;
    bool negative = false;
    if (i < part.size() && (part[i] == '+' || part[i] == '-')) negative = part[i++] == '-';
    constexpr int64_t limit = std::numeric_limits<int64_t>::max();
    int64_t value = 0;
    for (; i < part.size() && part[i] >= '0' && part[i] <= '9'; ++i) {
        int digit = part[i] - '0';
        value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
    }
    return negative ? -value : value;
}

std::array<int64_t, 3> firstThreeParts(std::string_view version) {
    version = bareVersion(version);
    std::array<int64_t, 3> parts{};
    for (size_t index = 0; index < parts.size(); ++index) {
        size_t dot = version.find('.');
        parts[index] = leadingNumber(version.substr(0, dot));
        if (dot == std::string_view::npos) break;  // the rest pads as "0"
        version.remove_prefix(dot + 1);
    }
    return parts;
}

}  // namespace

std::string_view bareVersion(std::string_view version) {
    if (!version.empty() && version.front() == 'v') version.remove_prefix(1);
    return version;
}

bool compareVersions(std::string_view current, std::string_view latest) {
    auto have = firstThreeParts(current);
    auto offered = firstThreeParts(latest);
    for (size_t i = 0; i < have.size(); ++i) {
        if (have[i] != offered[i]) return offered[i] > have[i];
    }
    return false;
}

}  // namespace velmora::updater
