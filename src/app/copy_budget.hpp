#pragma once
// The most the copies of the game's data files may take together: a setting
// in megabytes, 500 unless changed.

#include <cstdint>

namespace velmora {

namespace store {
class Database;
}

inline constexpr int64_t kMegabyte = 1024 * 1024;
// Below this not even a week of a large account's copies fits.
inline constexpr int64_t kMinCopyBudgetMB = 50;
inline constexpr int64_t kMaxCopyBudgetMB = 1024 * 1024;

// The stored budget; a missing or unreadable one (logged) is the default.
int64_t storedCopyBudgetMB(store::Database* database);

}  // namespace velmora
