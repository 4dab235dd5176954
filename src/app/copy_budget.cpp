/*
 * Reads the size limit for copies from the settings, in megabytes, and falls back to the default
 * when there is no database, no value or an unusable one.
 */
#include "app/copy_budget.hpp"

#include <charconv>

#include "backup/data_file_backups.hpp"
#include "core/log.hpp"
#include "core/text.hpp"
#include "store/database.hpp"

namespace velmora {
namespace {

constexpr int64_t kDefaultBudgetMB = backup::kDefaultBudgetBytes / kMegabyte;

}  // namespace

int64_t storedCopyBudgetMB(store::Database* database) {
    if (!database) return kDefaultBudgetMB;
    auto stored = database->GetSetting(store::settings::kBackupBudgetMB);
    if (!stored || stored->empty()) return kDefaultBudgetMB;
    int64_t value = 0;
    auto [end, error] = std::from_chars(stored->data(), stored->data() + stored->size(), value);
    // The whole text must be a number within the limits, both included: "50" is accepted, "49" and
    // "200MB" are not.
    if (error != std::errc{} || end != stored->data() + stored->size() || value < kMinCopyBudgetMB || value > kMaxCopyBudgetMB) {
        log::info("Warning: ignoring the stored budget for copies {}; using {} MB", text::quote(*stored), kDefaultBudgetMB);
        return kDefaultBudgetMB;
    }
    return value;
}

}  // namespace velmora
