#pragma once
// Which kept copies of one account go: all of the last 7 days stay, then one a
// day for 90 days, then one a month, then the oldest go until the size budget
// holds. The newest copy and the newest good copy always stay.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace velmora::backup {

struct PruneCandidate {
    std::string id;
    int64_t time = 0;  // Unix seconds
    int64_t sequence = 0;
    int64_t compressedSize = 0;
    bool wiped = false;
};

inline constexpr int64_t kKeepAllSeconds = 7 * 86400;
inline constexpr int64_t kKeepDailySeconds = 90 * 86400;

// The ids to delete, oldest first. Within a day (or month) the newest good copy
// represents it, the newest copy when all of them are wiped. `budgetBytes`
// counts the compressed sizes of the copies that stay.
std::vector<std::string> copiesToPrune(std::span<const PruneCandidate> copies, int64_t now,
                                       int64_t budgetBytes);

}  // namespace velmora::backup
