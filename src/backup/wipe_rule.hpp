#pragma once
// When a freshly read file looks like the game wrote it out empty or cut short.

#include <cstdint>
#include <optional>

#include "backup/copy_name.hpp"

namespace velmora::backup {

// A scan is compared only once it held this much; smaller ones vary too much.
inline constexpr int64_t kWipeMinScanItems = 50;
inline constexpr int64_t kWipeMinScanDays = 4;

// What a wipe took away, counted against the newest good copy.
struct WipeLoss {
    int64_t characters = 0;
    int64_t scanItems = 0;
    int64_t scanDays = 0;

    bool operator==(const WipeLoss&) const = default;
};

// A wipe: the good copy held characters and the fresh file holds none, or a
// scan of at least the minimum items (or days) kept less than half of them.
std::optional<WipeLoss> detectWipe(const FileSummary& good, const FileSummary& fresh);

}  // namespace velmora::backup
