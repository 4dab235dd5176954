// Copies of the game's data files: every load that reads new content keeps a
// copy of it, a content that looks wiped is told to the page once, and a kept
// copy is put back on request.

#include <algorithm>
#include <charconv>

#include <nlohmann/json.hpp>

#include "app/app.hpp"
#include "core/log.hpp"
#include "core/text.hpp"
#include "discovery/discovery.hpp"
#include "platform/files.hpp"
#include "store/database.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Reduces a parsed data file to a few counts and passes them with the file's raw bytes to
// DataFileBackups, whose answer decides whether the page hears of a wipe. keepDataFileCopies does
// this on a background task after a load, while listing, restoring and the budget run on request.
// They share backups_, guarded by backupMu_ and null until initBackups has run; before that, loads
// keep nothing and listing and restoring fail. The budget is stored in megabytes and handed over
// in bytes.
backup::FileSummary summarize(const model::AccountData& account) {
    backup::FileSummary summary;
    summary.characters = static_cast<int64_t>(account.Characters.size());
    if (account.AHPrices) {
        // Items with 3, 14 and 9 history entries give scanDays 14, the longest and not the sum.
        // Without AHPrices both scan counts stay at their defaults.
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

namespace {

constexpr int64_t kMegabyte = 1024 * 1024;
constexpr int64_t kDefaultBudgetMB = backup::kDefaultBudgetBytes / kMegabyte;
// Below this not even a week of a large account's copies fits.
constexpr int64_t kMinBudgetMB = 50;
// 1,048,576 MB, which is one terabyte. Multiplied by kMegabyte it gives 2^40 bytes, far inside
// int64_t, so the conversions to bytes cannot overflow.
constexpr int64_t kMaxBudgetMB = 1024 * 1024;

// The stored budget; a missing or unreadable one is the default.
int64_t storedBudgetMB(store::Database* database) {
    if (!database) return kDefaultBudgetMB;
    auto stored = database->GetSetting(store::settings::kBackupBudgetMB);
    if (!stored || stored->empty()) return kDefaultBudgetMB;
    int64_t value = 0;
    auto [end, error] = std::from_chars(stored->data(), stored->data() + stored->size(), value);
    // The whole text must be a number within the limits. "200" is accepted; "200MB" fails because
    // parsing stops at the M, and "20" because it is below kMinBudgetMB. Both fall back to the
    // default.
    if (error != std::errc{} || end != stored->data() + stored->size() || value < kMinBudgetMB || value > kMaxBudgetMB) {
        log::info("Warning: ignoring the stored budget for copies {}; using {} MB", text::quote(*stored), kDefaultBudgetMB);
        return kDefaultBudgetMB;
    }
    return value;
}

}  // namespace

void App::initBackups(const fs::path& root) {
    // The backup object is built before the lock is taken, so backupMu_ covers only the pointer
    // swap. config_.clock is dereferenced here and must be set.
    auto database = db();
    auto backups = std::make_shared<backup::DataFileBackups>(root, *config_.clock,
                                                             storedBudgetMB(database.get()) * kMegabyte);
    std::lock_guard lock(backupMu_);
    backups_ = std::move(backups);
}

// The copying task looks at its stop token between files, so this can wait for the file in hand to
// finish but not for the rest of the list.
void App::stopBackups() { backupTasks_.stopAndJoin(); }

std::shared_ptr<backup::DataFileBackups> App::dataFileBackups() const {
    std::lock_guard lock(backupMu_);
    return backups_;
}

void App::keepDataFileCopies(const std::vector<fs::path>& files,
                             const std::vector<Result<model::AccountData>>& parsed) {
    auto backups = dataFileBackups();
    if (!backups) return;
    // Holds its own copies of the path, account name and counts, because the task outlives this
    // call and the caller's vectors may be gone by then.
    struct Read {
        std::string account;
        fs::path file;
        backup::FileSummary summary;  // a file that did not read holds nothing
    };
    std::vector<Read> reads;
    // files and parsed belong together by index; the double bound keeps a shorter list from being
    // read past its end.
    for (size_t i = 0; i < files.size() && i < parsed.size(); ++i) {
        auto account = accountOf(files[i]);
        // The account name is simply a folder name from disk and becomes the key its copies are
        // kept under, so one that fails the check is skipped.
        if (!backup::isSafeAccountName(account)) continue;
        reads.push_back({std::move(account), files[i], parsed[i] ? summarize(*parsed[i]) : backup::FileSummary{}});
    }
    // Compressing a large file takes about a second: never on the request's time.
    backupTasks_.start([this, backups, reads = std::move(reads)](std::stop_token stop) {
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
                std::lock_guard lock(backupMu_);
                // insert() reports false for an id already in the set, so a later load that yields
                // the same copy does not tell the page again. The lock ends before the event is
                // sent.
                if (!reportedWipes_.insert(kept->id).second) continue;
            }
            const auto& lost = kept->wipe->lost;
            log::info("Data file of account {} looks wiped ({} characters, {} scan items, {} days fewer); newest good copy: {}",
                      read.account, lost.characters, lost.scanItems, lost.scanDays, kept->wipe->newestGood.id);
            emitEvent("data-file-wiped", nlohmann::json::array({*kept->wipe}).dump());
        }
    });
}

Result<std::vector<backup::AccountCopies>> App::ListDataFileCopies() {
    auto backups = dataFileBackups();
    if (!backups) return fail("data-file copies are not ready yet");
    std::vector<backup::AccountCopies> accounts;
    for (auto& account : backups->accounts()) {
        auto copies = backups->list(account);
        // One account whose copies cannot be listed fails the whole call; no partial list is
        // returned.
        if (!copies) return std::unexpected(copies.error());
        accounts.push_back({std::move(account), std::move(*copies)});
    }
    return accounts;
}

Result<backup::RestoreOutcome> App::RestoreDataFileCopy(const std::string& account, const std::string& copyId) {
    auto backups = dataFileBackups();
    if (!backups) return fail("data-file copies are not ready yet");
    const std::string wowPath = GetWoWPath();
    if (wowPath.empty()) return fail("no game folder is set");
    // Only a data file the game folder really has is written, whatever the name says.
    auto files = discovery::findAllSavedVariablesFiles(wowPath);
    if (!files) return std::unexpected(files.error());
    auto file = std::find_if(files->begin(), files->end(), [&](const fs::path& f) { return accountOf(f) == account; });
    if (file == files->end()) return fail(fmt::format("the game folder has no data file of account {}", account));

    // One path goes in, so front() is that file's result. A file that cannot be parsed gets an
    // empty summary, as in keepDataFileCopies, and so does not stop the restore here.
    auto current = discovery::readDataFiles({*file});
    const backup::FileSummary now = current.front() ? summarize(*current.front()) : backup::FileSummary{};
    auto restored = backups->restore(account, copyId, *file, backup::SystemGameActivity{}, now);
    if (!restored) return std::unexpected(restored.error());
    log::info("Restored copy {} of account {}; the file as it was is kept as {}", restored->restoredId, account,
              restored->safetyCopyId.empty() ? "(none)" : restored->safetyCopyId);
    // Reached only after a successful restore, when the file on disk no longer matches what was
    // last loaded.
    onDataFilesChanged();
    return restored;
}

Result<int64_t> App::GetDataFileCopyBudget() {
    auto database = db();
    if (!database) return fail("database not initialized");
    return storedBudgetMB(database.get());
}

Status App::SetDataFileCopyBudget(int64_t megabytes) {
    // The same limits storedBudgetMB applies when reading, so a value accepted here is not
    // rejected at the next start.
    if (megabytes < kMinBudgetMB || megabytes > kMaxBudgetMB) {
        return fail(fmt::format("the budget for copies must be between {} MB and {} MB", kMinBudgetMB, kMaxBudgetMB));
    }
    auto database = db();
    if (!database) return fail("database not initialized");
    // Saved first, so a failed write leaves the running budget unchanged. If the backups are not
    // built yet, initBackups picks up the saved value. For example, 200 is stored as "200" and
    // applied as 209,715,200 bytes.
    if (auto saved = database->SetSetting(store::settings::kBackupBudgetMB, std::to_string(megabytes)); !saved) return saved;
    if (auto backups = dataFileBackups()) backups->setBudget(megabytes * kMegabyte);
    log::info("Copies of the game's data files may take {} MB", megabytes);
    return {};
}

}  // namespace velmora
