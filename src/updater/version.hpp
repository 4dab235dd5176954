#pragma once
// Release version comparison.

#include <string_view>

namespace velmora::updater {

// True when `latest` is newer than `current`. Only the first three dotted parts
// count, each read as the number at its start ("5-beta" is 5, "x" is 0); one
// leading "v" is ignored.
bool compareVersions(std::string_view current, std::string_view latest);

// The version without one leading "v", for texts that print their own "v".
std::string_view bareVersion(std::string_view version);

}  // namespace velmora::updater
