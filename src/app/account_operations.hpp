#pragma once
// The account's operations: the game folder and the watcher on its data files
// (account_game_folder.cpp), the companion add-on in it (account_addon.cpp), the account read from them (account_data.cpp),
// and the copies kept of them (account_copies.cpp).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "backup/backups_json.hpp"
#include "companion/installer.hpp"
#include "core/result.hpp"
#include "core/task_group.hpp"
#include "discovery/installation.hpp"
#include "loading/account_cache.hpp"
#include "model/account.hpp"
#include "watcher/watcher.hpp"

namespace velmora {

class AppCore;

class AccountOperations {
public:
    // Told of every account a request was answered with (the cloud sync).
    using AccountServed = std::function<void(std::shared_ptr<const model::AccountData>)>;
    AccountOperations(AppCore& core, AccountServed served);
    ~AccountOperations();
    AccountOperations(const AccountOperations&) = delete;
    AccountOperations& operator=(const AccountOperations&) = delete;

    // Game installation and its watcher.
    std::string DetectWoWPath();
    std::vector<discovery::WoWInstallation> DetectAllWoWInstallations();
    std::string GetWoWPath() const;
    // Fails with "invalid WoW path: WTF folder not found" and changes nothing
    // when {path}/WTF is missing; otherwise stores it and restarts the watcher.
    Status SetWoWPath(const std::string& path);
    bool IsAddonInstalled();
    // The companion add-on in the game folder against the one built in.
    companion::AddonStatus GetAddonStatus();
    // Installs (or updates) the built-in add-on into the game folder; answers
    // the version installed. The game loads it at its next start or /reload.
    Result<std::string> InstallAddon();
    Result<std::vector<std::string>> GetDetectedAccounts();
    Result<std::vector<std::filesystem::path>> findAllSavedVariablesFiles();
    // Start-up step: detects the game folder and starts watching it, unless
    // the page chose one meanwhile.
    void initGameFolder();
    // Replaces the watcher by one on the data files of the current game folder.
    void startWatcher();
    // Shutdown step: stops the watcher and waits for its tasks.
    void stopWatcher();
    bool watching() const;

    // The account as the game's files give it.
    Result<model::AccountData> GetAccountData();
    std::string GetMainCharacter();
    Status SetMainCharacter(const std::string& characterKey);
    // The pipeline without the cloud sync.
    Result<model::AccountData> loadAccountData();
    Result<model::AccountData> loadFromCache();
    // The account reduced to the main (or highest-level) character.
    model::AccountData filterToMainCharacter(const model::AccountData& account);
    // GetAccountData's answer shared instead of copied (the same cloud sync).
    Result<std::shared_ptr<const model::AccountData>> sharedAccountData();
    // GetAccountData's answer as its JSON text, shared (the same cloud sync).
    Result<std::shared_ptr<const std::string>> accountDataJson();
    // How many times the account's files have been read since start.
    uint64_t accountLoads() const;
    // Shutdown step, before the database closes: the last cached copy is written.
    void flushCache();

    // Every kept copy, per game account.
    Result<std::vector<backup::AccountCopies>> ListDataFileCopies();
    // Puts a kept copy back as the account's data file (refused while the game
    // runs or the file was just written); the file as it was is kept first.
    Result<backup::RestoreOutcome> RestoreDataFileCopy(const std::string& account, const std::string& copyId);
    // The most the copies may take together, in megabytes (a setting; 500 unless changed).
    Result<int64_t> GetDataFileCopyBudget();
    // Takes effect at once: copies beyond it go at the next copy kept.
    Status SetDataFileCopyBudget(int64_t megabytes);
    // Shutdown step: waits for the copies being written.
    void stopCopies();

private:
    AppCore& core_;
    const AccountServed served_;

    void useGameFolder(std::string path);
    // The watcher's action: "data-updated" to the page, one signal queued.
    void onDataFilesChanged();

    // Each load hands what it read to keepDataFileCopies, which keeps them on a task.
    std::mutex copiesMu_;  // guards reportedWipes_
    std::set<std::string> reportedWipes_;  // copy ids whose wipe the page was told of
    void keepDataFileCopies(const std::vector<std::filesystem::path>& files,
                            const std::vector<Result<model::AccountData>>& parsed);
    TaskGroup copyTasks_;

    // The account in memory with the identity of its files (locks itself).
    loading::AccountCache accountCache_;
    // The account as the files (or the cache fallback) give it now.
    loading::AnswerPtr currentAccount();

    mutable std::mutex gameMu_;  // guards wowPath_
    std::string wowPath_;
    mutable std::mutex watcherMu_;  // guards watcher_ and serialises its replacement
    // The watcher's on-change actions; they use only what is declared above.
    TaskGroup watcherActions_;
    std::unique_ptr<watcher::Watcher> watcher_;
};

}  // namespace velmora
