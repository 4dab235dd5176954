#include "backup/wipe_rule.hpp"

#include <algorithm>

namespace velmora::backup {
namespace {

// Held at least `minimum` and now less than half of it.
bool lostMost(int64_t before, int64_t now, int64_t minimum) {
    return before >= minimum && now * 2 < before;
}

}  // namespace

std::optional<WipeLoss> detectWipe(const FileSummary& good, const FileSummary& fresh) {
    const bool charactersGone = good.characters > 0 && fresh.characters <= 0;
    const bool scanCut = lostMost(good.scanItems, fresh.scanItems, kWipeMinScanItems) ||
                         lostMost(good.scanDays, fresh.scanDays, kWipeMinScanDays);
    if (!charactersGone && !scanCut) return std::nullopt;
    return WipeLoss{
        .characters = std::max<int64_t>(0, good.characters - fresh.characters),
        .scanItems = std::max<int64_t>(0, good.scanItems - fresh.scanItems),
        .scanDays = std::max<int64_t>(0, good.scanDays - fresh.scanDays),
    };
}

}  // namespace velmora::backup
