#include <filesystem>

#include "app/account_operations.hpp"
#include "app/app_core.hpp"
#include "core/log.hpp"
#include "core/text.hpp"
#include "discovery/discovery.hpp"
#include "store/database.hpp"
#include "watcher/watcher.hpp"

namespace velmora {

void AccountOperations::initGameFolder() {
    log::line("startup: detecting WoW path...");
    std::string path = DetectWoWPath();
    log::info("startup: detected WoW path: {}", text::quote(path));
    if (path.empty()) return;
    // A folder the page chose meanwhile (SetWoWPath) stays, with its watcher.
    {
        std::lock_guard lock(gameMu_);
        if (!wowPath_.empty()) return;
        wowPath_ = path;
    }
    startWatcher();
    // A page that asked before this point found no folder: it reads again.
    onDataFilesChanged();
}

void AccountOperations::useGameFolder(std::string path) {
    std::lock_guard lock(gameMu_);
    wowPath_ = std::move(path);
}

std::string AccountOperations::DetectWoWPath() {
    std::string stored;
    if (auto database = core_.db()) stored = database->GetSetting(store::settings::kWowPath).value_or("");
    return discovery::DetectWoWPath(stored, core_.config().gameSearch);
}

std::vector<discovery::WoWInstallation> AccountOperations::DetectAllWoWInstallations() {
    return discovery::DetectAllWoWInstallations(discovery::getWoWCandidatePaths(core_.config().gameSearch));
}

std::string AccountOperations::GetWoWPath() const {
    std::lock_guard lock(gameMu_);
    return wowPath_;
}

Status AccountOperations::SetWoWPath(const std::string& path) {
    if (!discovery::hasWTF(std::filesystem::path(path))) return fail("invalid WoW path: WTF folder not found");
    useGameFolder(path);
    if (auto database = core_.db()) (void)database->SetSetting(store::settings::kWowPath, path);
    startWatcher();
    return {};
}

bool AccountOperations::IsAddonInstalled() { return discovery::IsAddonInstalled(GetWoWPath()); }

Result<std::vector<std::string>> AccountOperations::GetDetectedAccounts() {
    return discovery::GetDetectedAccounts(GetWoWPath());
}

Result<std::vector<std::filesystem::path>> AccountOperations::findAllSavedVariablesFiles() {
    return discovery::findAllSavedVariablesFiles(GetWoWPath());
}

void AccountOperations::startWatcher() {
    // Held for the whole restart, so concurrent restarts and the shutdown stop
    // each replaced watcher exactly once and never touch a freed one.
    std::lock_guard lock(watcherMu_);
    if (watcher_) {
        watcher_->Stop();
        watcher_.reset();
    }
    auto files = findAllSavedVariablesFiles();
    if (!files || files->empty()) {
        log::info("Cannot start watcher: {} (found {} files)", files ? "none" : files.error().message(),
                  files ? files->size() : 0);
        return;
    }
    log::info("Starting watcher for {} SavedVariables file(s)", files->size());
    watcher_ = std::make_unique<watcher::Watcher>(std::move(*files), [this] { onDataFilesChanged(); }, watcherActions_,
                                                  core_.config().watcherDelays);
    if (auto started = watcher_->Start(); !started) {
        log::info("Failed to start watcher: {}", started.error().message());
    }
}

void AccountOperations::stopWatcher() {
    std::lock_guard lock(watcherMu_);
    if (!watcher_) return;
    watcher_->Stop();
    watcher_.reset();
}

bool AccountOperations::watching() const {
    std::lock_guard lock(watcherMu_);
    return watcher_ != nullptr;
}

void AccountOperations::onDataFilesChanged() {
    // Before the event: the page's reload must not be answered from memory.
    accountCache_.invalidate();
    core_.emitEvent("data-updated");
    core_.dataUpdated().trySend();
}

}  // namespace velmora
