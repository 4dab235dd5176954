#include "backup/data_file_backups.hpp"

#include <fmt/format.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <system_error>

#include "backup/pruning.hpp"
#include "backup/zstd_codec.hpp"
#include "core/log.hpp"
#include "core/text.hpp"
#include "platform/files.hpp"

namespace velmora::backup {
namespace {

std::string shortHash(std::string_view bytes) {
    std::array<unsigned char, crypto_generichash_BYTES_MIN> digest{};
    crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                       bytes.size(), nullptr, 0);
    std::string hex;
    for (size_t i = 0; i < 8; ++i) hex += fmt::format("{:02x}", digest[i]);
    return hex;
}

DataFileCopy copyFrom(const std::string& id, const CopyName& name, int64_t compressedSize) {
    return DataFileCopy{.id = id,
                        .time = name.time,
                        .compressedSize = compressedSize,
                        .originalSize = name.originalSize,
                        .summary = name.summary,
                        .wiped = name.wiped,
                        .hash = name.hash};
}

const DataFileCopy* newestGood(const std::vector<DataFileCopy>& newestFirst) {
    auto good = std::ranges::find_if(newestFirst, [](const DataFileCopy& c) { return !c.wiped; });
    return good == newestFirst.end() ? nullptr : &*good;
}

Status checkAccount(std::string_view account) {
    if (isSafeAccountName(account)) return {};
    return fail(fmt::format("invalid account name {}", text::quote(account)));
}

// Temporaries of a write that a crash or power loss cut short; one object per
// program writes here, under its lock, so none of them is in progress.
void removeLeftoverTemporaries(const std::filesystem::path& folder) {
    std::error_code error;
    std::error_code ignored;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const auto name = it->path().filename().string();
        if (name.starts_with(".") && name.ends_with(".tmp")) std::filesystem::remove(it->path(), ignored);
    }
}

bool holdsNothing(std::string_view bytes) {
    return text::trim(bytes).empty();
}

}  // namespace

DataFileBackups::DataFileBackups(std::filesystem::path root, const Clock& clock, int64_t budgetBytes)
    : root_(std::move(root)), clock_(clock), budgetBytes_(budgetBytes) {
    if (sodium_init() < 0) std::abort();  // only fails when the system has no randomness at all
    keepCopiesToOwner();
}

void DataFileBackups::keepCopiesToOwner() const {
    // Copies kept by older versions were readable by every user of the machine.
    std::error_code error;
    if (!std::filesystem::is_directory(root_, error)) return;
    (void)platform::keepToOwner(root_);
    for (auto entry = std::filesystem::recursive_directory_iterator(root_, error);
         !error && entry != std::filesystem::recursive_directory_iterator(); entry.increment(error)) {
        if (auto kept = platform::keepToOwner(entry->path()); !kept) log::info("[Backup] Warning: {}", kept.error().message());
    }
}

void DataFileBackups::setBudget(int64_t budgetBytes) {
    std::lock_guard lock(mutex_);
    budgetBytes_ = budgetBytes;
}

void DataFileBackups::setRestoreWriteFault(platform::WriteFault fault) {
    std::lock_guard lock(mutex_);
    restoreFault_ = std::move(fault);
}

Result<KeepOutcome> DataFileBackups::keep(std::string_view account, std::string_view fileBytes,
                                          FileSummary summary) {
    std::lock_guard lock(mutex_);
    return keepLocked(account, fileBytes, summary);
}

Result<std::vector<DataFileCopy>> DataFileBackups::list(std::string_view account) const {
    std::lock_guard lock(mutex_);
    return listLocked(account);
}

Result<std::vector<DataFileCopy>> DataFileBackups::listLocked(std::string_view account) const {
    if (auto checked = checkAccount(account); !checked) return fail(checked.error());
    std::vector<DataFileCopy> copies;
    std::vector<CopyName> names;
    std::error_code error;
    std::filesystem::directory_iterator it(root_ / account, error);
    if (error == std::errc::no_such_file_or_directory) return copies;
    for (const std::filesystem::directory_iterator end; !error && it != end; it.increment(error)) {
        const auto id = it->path().filename().string();
        auto name = parseCopyName(id);
        std::error_code entryError;
        if (!name || !it->is_regular_file(entryError)) continue;
        const auto size = it->file_size(entryError);
        if (entryError) continue;
        copies.push_back(copyFrom(id, *name, static_cast<int64_t>(size)));
        names.push_back(*name);
    }
    if (error) return fail(fmt::format("cannot list the copies of {}: {}", account, error.message()));
    std::vector<size_t> order(copies.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::ranges::sort(order, [&](size_t a, size_t b) {
        return std::tie(names[a].time, names[a].sequence, copies[a].id) >
               std::tie(names[b].time, names[b].sequence, copies[b].id);
    });
    std::vector<DataFileCopy> sorted;
    for (size_t i : order) sorted.push_back(std::move(copies[i]));
    return sorted;
}

Result<KeepOutcome> DataFileBackups::keepLocked(std::string_view account, std::string_view fileBytes,
                                                FileSummary summary) {
    if (auto checked = checkAccount(account); !checked) return fail(checked.error());
    if (static_cast<int64_t>(fileBytes.size()) > kMaxFileBytes) {
        return fail(fmt::format("cannot keep a copy of {}: the file is larger than {} bytes", account,
                                kMaxFileBytes));
    }
    if (holdsNothing(fileBytes)) summary = {};
    auto copies = listLocked(account);
    if (!copies) return fail(copies.error());

    const std::string hash = shortHash(fileBytes);
    const DataFileCopy* good = newestGood(*copies);
    KeepOutcome outcome;
    if (auto lost = good ? detectWipe(good->summary, summary) : std::nullopt) {
        outcome.wipe = WipeReport{.account = std::string(account), .lost = *lost, .newestGood = *good};
    }
    if (!copies->empty() && copies->front().hash == hash) {
        outcome.id = copies->front().id;
        return outcome;
    }

    CopyName name{.time = clock_.now(),
                  .summary = summary,
                  .originalSize = static_cast<int64_t>(fileBytes.size()),
                  .hash = hash,
                  .wiped = outcome.wipe.has_value()};
    if (!copies->empty()) {
        // Same second, or a clock set back: the new copy still sorts as the newest.
        const auto newest = parseCopyName(copies->front().id);
        if (newest && name.time <= newest->time) {
            name.time = newest->time;
            name.sequence = newest->sequence + 1;
        }
    }
    auto compressed = compress(fileBytes);
    if (!compressed) return failWrapped(fmt::format("cannot keep a copy of {}", account), compressed.error());

    const auto folder = root_ / account;
    std::filesystem::path failedAt;
    if (int error = platform::makeFolders(folder, 0700, failedAt); error != 0) {
        return fail(fmt::format("cannot create folder {}: {}", failedAt.string(),
                                std::generic_category().message(error)));
    }
    removeLeftoverTemporaries(folder);
    outcome.id = formatCopyName(name);
    if (auto written = platform::writeFileDurably(folder / outcome.id, *compressed, {.mode = 0600}); !written) {
        return failWrapped(fmt::format("cannot keep a copy of {}", account), written.error());
    }
    outcome.kept = true;
    log::info("[Backup] Kept a copy of {}: {} ({} bytes compressed)", account, outcome.id,
              compressed->size());
    if (outcome.wipe) {
        const auto& lost = outcome.wipe->lost;
        log::info(
            "Warning: [Backup] {} looks wiped: {} characters, {} scan items and {} scan days fewer than {}",
            account, lost.characters, lost.scanItems, lost.scanDays, outcome.wipe->newestGood.id);
    }
    copies->insert(copies->begin(), copyFrom(outcome.id, name, static_cast<int64_t>(compressed->size())));
    pruneLocked(std::string(account), *copies);
    return outcome;
}

void DataFileBackups::pruneLocked(const std::string& account, const std::vector<DataFileCopy>& copies) {
    std::vector<PruneCandidate> candidates;
    for (const auto& copy : copies) {
        const auto name = parseCopyName(copy.id);
        candidates.push_back({.id = copy.id,
                              .time = copy.time,
                              .sequence = name ? name->sequence : 0,
                              .compressedSize = copy.compressedSize,
                              .wiped = copy.wiped});
    }
    // The budget is the program's, not each account's: the account being kept
    // makes room for what the others hold.
    const int64_t budget = std::max<int64_t>(0, budgetBytes_ - otherAccountsBytes(account));
    const auto doomed = copiesToPrune(candidates, clock_.now(), budget);
    int64_t count = 0;
    int64_t bytes = 0;
    for (const auto& id : doomed) {
        std::error_code error;
        if (!std::filesystem::remove(root_ / account / id, error)) continue;
        ++count;
        bytes += std::ranges::find(copies, id, &DataFileCopy::id)->compressedSize;
    }
    if (count > 0) log::info("[Backup] Pruned {} copies of {} ({} bytes)", count, account, bytes);
}

std::vector<std::string> DataFileBackups::accounts() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(root_, error), end; !error && it != end;
         it.increment(error)) {
        auto name = it->path().filename().string();
        std::error_code entryError;
        if (isSafeAccountName(name) && it->is_directory(entryError)) names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

int64_t DataFileBackups::otherAccountsBytes(const std::string& account) const {
    int64_t total = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator it(root_, error), end; !error && it != end;
         it.increment(error)) {
        const auto other = it->path().filename().string();
        std::error_code entryError;
        if (other == account || !isSafeAccountName(other) || !it->is_directory(entryError)) continue;
        if (auto copies = listLocked(other)) {
            for (const auto& copy : *copies) total += copy.compressedSize;
        }
    }
    return total;
}

Result<RestoreOutcome> DataFileBackups::restore(std::string_view account, std::string_view copyId,
                                                const std::filesystem::path& target,
                                                const GameActivity& activity, FileSummary targetSummary) {
    std::lock_guard lock(mutex_);
    if (auto checked = checkAccount(account); !checked) return fail(checked.error());
    const auto name = parseCopyName(copyId);
    if (!name) return fail(fmt::format("invalid copy id {}", text::quote(copyId)));
    if (auto game = activity.runningGame(); !game.empty()) {
        return fail(fmt::format("the game is running ({}) - close it before restoring a copy", game));
    }
    if (auto changed = activity.lastChange(target);
        changed && std::abs(clock_.now() - *changed) < kQuietSecondsBeforeRestore) {
        return fail(
            "the file changed less than a minute ago - the game may still be writing it; try again in a "
            "minute");
    }

    const auto context = fmt::format("cannot restore copy {}", copyId);
    std::error_code error;
    if (!std::filesystem::is_regular_file(root_ / account / copyId, error)) {
        return fail(fmt::format("{}: no such copy of {}", context, account));
    }
    auto frame = platform::readWholeFile(root_ / account / copyId, kMaxFileBytes);
    if (!frame) return failWrapped(context, frame.error());
    auto content = decompress(*frame, kMaxFileBytes);
    if (!content) return failWrapped(context, content.error());
    if (shortHash(*content) != name->hash) {
        return fail(fmt::format("{}: the copy is damaged: its content does not match its name", context));
    }

    RestoreOutcome outcome{.restoredId = std::string(copyId), .safetyCopyId = {}};
    if (std::filesystem::exists(target, error)) {
        auto current = platform::readWholeFile(target, kMaxFileBytes);
        if (!current)
            return failWrapped(fmt::format("{}: cannot keep the current file first", context),
                               current.error());
        auto safety = keepLocked(account, *current, targetSummary);
        if (!safety)
            return failWrapped(fmt::format("{}: cannot keep the current file first", context),
                               safety.error());
        outcome.safetyCopyId = safety->id;
    }
    if (auto written = platform::writeFileDurably(target, *content, {.fault = restoreFault_}); !written) {
        return failWrapped(context, written.error());
    }
    log::info("[Backup] Restored copy {} of {} to {} (the file before it is kept as {})", copyId, account,
              target.string(), outcome.safetyCopyId.empty() ? "nothing" : outcome.safetyCopyId);
    // The restored content is now the file's: as the newest copy it ends the
    // wipe at once, instead of when the program next reads the file.
    if (auto now = keepLocked(account, *content, name->summary); !now) {
        log::info("Warning: could not record the restored copy of {}: {}", account, now.error().message());
    }
    return outcome;
}

}  // namespace velmora::backup
