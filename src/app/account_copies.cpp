// Copies of the game's data files: every load that reads new content keeps a
// copy of it, a content that looks wiped is told to the page once, and a kept
// copy is put back on request.

#include <algorithm>

#include <nlohmann/json.hpp>

#include "app/account_operations.hpp"
#include "app/app_core.hpp"
#include "app/copy_budget.hpp"
#include "core/log.hpp"
#include "core/text.hpp"
#include "discovery/discovery.hpp"
#include "platform/files.hpp"
#include "store/database.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;

backup::FileSummary summarize(const model::AccountData& account) {
    backup::FileSummary summary;
    summary.characters = static_cast<int64_t>(account.Characters.size());
    if (account.AHPrices) {
        summary.scanItems = static_cast<int64_t>(account.AHPrices->Items.size());
        // The longest item history: an item seen at every scan has one price a day.
        for (const auto& [id, item] : account.AHPrices->Items)
            summary.scanDays = std::max(summary.scanDays, static_cast<int64_t>(item.History.size()));
    }
    return summary;
}

// <game>/WTF/Account/<NAME>/SavedVariables/<file>: the account is NAME.
std::string accountOf(const fs::path& file) { return file.parent_path().parent_path().filename().string(); }

}  // namespace

void AccountOperations::stopCopies() { copyTasks_.stopAndJoin(); }

void AccountOperations::keepDataFileCopies(const std::vector<fs::path>& files,
                                           const std::vector<Result<model::AccountData>>& parsed) {
    auto backups = core_.dataFileCopies();
    if (!backups) return;
    struct Read {
        std::string account;
        fs::path file;
        backup::FileSummary summary;  // a file that did not read holds nothing
    };
    std::vector<Read> reads;
    for (size_t i = 0; i < files.size() && i < parsed.size(); ++i) {
        auto account = accountOf(files[i]);
        if (!backup::isSafeAccountName(account)) continue;
        reads.push_back({std::move(account), files[i], parsed[i] ? summarize(*parsed[i]) : backup::FileSummary{}});
    }
    // Compressing a large file takes about a second: never on the request's time.
    copyTasks_.start([this, backups, reads = std::move(reads)](std::stop_token stop) {
        for (const auto& read : reads) {
            if (stop.stop_requested()) return;
            auto bytes = platform::readWholeFile(read.file, backup::kMaxFileBytes);
            if (!bytes) continue;  // gone or unreadable: nothing to keep
            auto kept = backups->keep(read.account, *bytes, read.summary);
            if (!kept) {
                log::info("Warning: could not keep a copy of {}: {}", read.file.string(), kept.error().message());
                continue;
            }
            if (!kept->wipe) continue;
            {
                std::lock_guard lock(copiesMu_);
                if (!reportedWipes_.insert(kept->id).second) continue;
            }
            const auto& lost = kept->wipe->lost;
            log::info("Data file of account {} looks wiped ({} characters, {} scan items, {} days fewer); newest good copy: {}",
                      read.account, lost.characters, lost.scanItems, lost.scanDays, kept->wipe->newestGood.id);
            core_.emitEvent("data-file-wiped", nlohmann::json::array({*kept->wipe}).dump());
        }
    });
}

Result<std::vector<backup::AccountCopies>> AccountOperations::ListDataFileCopies() {
    auto backups = core_.dataFileCopies();
    if (!backups) return fail("data-file copies are not ready yet");
    std::vector<backup::AccountCopies> accounts;
    for (auto& account : backups->accounts()) {
        auto copies = backups->list(account);
        if (!copies) return std::unexpected(copies.error());
        accounts.push_back({std::move(account), std::move(*copies)});
    }
    return accounts;
}

Result<backup::RestoreOutcome> AccountOperations::RestoreDataFileCopy(const std::string& account,
                                                                      const std::string& copyId) {
    auto backups = core_.dataFileCopies();
    if (!backups) return fail("data-file copies are not ready yet");
    const std::string wowPath = GetWoWPath();
    if (wowPath.empty()) return fail("no game folder is set");
    // Only a data file the game folder really has is written, whatever the name says.
    auto files = discovery::findAllSavedVariablesFiles(wowPath);
    if (!files) return std::unexpected(files.error());
    auto file = std::find_if(files->begin(), files->end(), [&](const fs::path& f) { return accountOf(f) == account; });
    if (file == files->end()) return fail(fmt::format("the game folder has no data file of account {}", account));

    auto current = discovery::readDataFiles({*file});
    const backup::FileSummary now = current.front() ? summarize(*current.front()) : backup::FileSummary{};
    auto restored = backups->restore(account, copyId, *file, backup::SystemGameActivity{}, now);
    if (!restored) return std::unexpected(restored.error());
    log::info("Restored copy {} of account {}; the file as it was is kept as {}", restored->restoredId, account,
              restored->safetyCopyId.empty() ? "(none)" : restored->safetyCopyId);
    onDataFilesChanged();
    return restored;
}

Result<int64_t> AccountOperations::GetDataFileCopyBudget() {
    auto database = core_.db();
    if (!database) return fail(store::kNotInitialized);
    return storedCopyBudgetMB(database.get());
}

Status AccountOperations::SetDataFileCopyBudget(int64_t megabytes) {
    if (megabytes < kMinCopyBudgetMB || megabytes > kMaxCopyBudgetMB) {
        return fail(fmt::format("the budget for copies must be between {} MB and {} MB", kMinCopyBudgetMB,
                                kMaxCopyBudgetMB));
    }
    auto database = core_.db();
    if (!database) return fail(store::kNotInitialized);
    if (auto saved = database->SetSetting(store::settings::kBackupBudgetMB, std::to_string(megabytes)); !saved) return saved;
    if (auto backups = core_.dataFileCopies()) backups->setBudget(megabytes * kMegabyte);
    log::info("Copies of the game's data files may take {} MB", megabytes);
    return {};
}

}  // namespace velmora
