#pragma once
// Dated, compressed copies of each game account's SavedVariables file, kept
// whenever its content changes, so a file the game wrote out empty or cut
// short can be put back.
//
// Layout: <root>/<account>/<copy name> (see copy_name.hpp). One object per
// program; its operations may be called from several tasks at once.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backup/copy_name.hpp"
#include "backup/game_activity.hpp"
#include "backup/wipe_rule.hpp"
#include "core/clock.hpp"
#include "core/result.hpp"
#include "platform/files.hpp"

namespace velmora::backup {

inline constexpr int64_t kDefaultBudgetBytes = 500LL * 1024 * 1024;
// A SavedVariables file is tens of megabytes; anything far beyond is not one.
inline constexpr int64_t kMaxFileBytes = 512LL * 1024 * 1024;
// A file changed this recently may still be being written by the game.
inline constexpr int64_t kQuietSecondsBeforeRestore = 60;

// One kept copy, as listed.
struct DataFileCopy {
    std::string id;  // the file name; what restore() takes
    int64_t time = 0;
    int64_t compressedSize = 0;
    int64_t originalSize = 0;
    FileSummary summary;
    bool wiped = false;
    std::string hash;  // short content hash, from the name
};

// A likely wipe: what was lost, and the copy to restore.
struct WipeReport {
    std::string account;
    WipeLoss lost;
    DataFileCopy newestGood;
};

struct KeepOutcome {
    bool kept = false;  // false: the content equals the newest copy, nothing written
    std::string id;     // the new copy, or the newest one when unchanged
    // Set whenever the content looks wiped, also when it was kept before
    // (`kept` false), so a restarted program still knows.
    std::optional<WipeReport> wipe;
};

struct RestoreOutcome {
    std::string restoredId;
    std::string safetyCopyId;  // the copy of the file as it was; "" when there was none
};

class DataFileBackups {
public:
    DataFileBackups(std::filesystem::path root, const Clock& clock,
                    int64_t budgetBytes = kDefaultBudgetBytes);

    // Keeps `fileBytes` (the whole file as read) when it differs from the newest
    // copy, then prunes the account's copies. An empty file counts as holding
    // nothing, whatever `summary` says.
    Result<KeepOutcome> keep(std::string_view account, std::string_view fileBytes, FileSummary summary);

    // The account's copies, newest first; an account without copies has none.
    Result<std::vector<DataFileCopy>> list(std::string_view account) const;
    // The accounts that have a folder of copies, in name order.
    std::vector<std::string> accounts() const;

    // Puts copy `copyId` back as `target`: refused while the game runs or the
    // target changed in the last minute. The current target is kept first
    // (with `targetSummary`, what it holds now) and is replaced atomically.
    Result<RestoreOutcome> restore(std::string_view account, std::string_view copyId,
                                   const std::filesystem::path& target, const GameActivity& activity,
                                   FileSummary targetSummary);

    // The most all accounts' copies may take together (compressed); the newest
    // and newest good copy of each account stay even beyond it.
    void setBudget(int64_t budgetBytes);

    // Test hook for the target's replacement during restore.
    void setRestoreWriteFault(platform::WriteFault fault);

private:
    // Makes the folder and every copy in it the owner's alone (0700, 0600).
    void keepCopiesToOwner() const;
    Result<KeepOutcome> keepLocked(std::string_view account, std::string_view fileBytes, FileSummary summary);
    Result<std::vector<DataFileCopy>> listLocked(std::string_view account) const;
    void pruneLocked(const std::string& account, const std::vector<DataFileCopy>& copies);
    int64_t otherAccountsBytes(const std::string& account) const;

    std::filesystem::path root_;
    const Clock& clock_;
    mutable std::mutex mutex_;
    int64_t budgetBytes_;
    platform::WriteFault restoreFault_;
};

}  // namespace velmora::backup
