#include <filesystem>

#include "app/app.hpp"
#include "core/log.hpp"
#include "core/text.hpp"
#include "discovery/discovery.hpp"
#include "store/database.hpp"
#include "watcher/watcher.hpp"

namespace velmora {

void App::initGameFolder() {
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
}

void App::useGameFolder(std::string path) {
    std::lock_guard lock(gameMu_);
    wowPath_ = std::move(path);
}

std::string App::DetectWoWPath() {
    std::string stored;
    if (auto database = db()) stored = database->GetSetting(store::settings::kWowPath).value_or("");
    return discovery::DetectWoWPath(stored, config_.gameSearch);
}

std::vector<discovery::WoWInstallation> App::DetectAllWoWInstallations() {
    return discovery::DetectAllWoWInstallations(discovery::getWoWCandidatePaths(config_.gameSearch));
}

std::string App::GetWoWPath() const {
    std::lock_guard lock(gameMu_);
    return wowPath_;
}

Status App::SetWoWPath(const std::string& path) {
    if (!discovery::hasWTF(std::filesystem::path(path))) return fail("invalid WoW path: WTF folder not found");
    useGameFolder(path);
    if (auto database = db()) (void)database->SetSetting(store::settings::kWowPath, path);
    startWatcher();
    return {};
}

bool App::IsAddonInstalled() { return discovery::IsAddonInstalled(GetWoWPath()); }

Result<std::vector<std::string>> App::GetDetectedAccounts() { return discovery::GetDetectedAccounts(GetWoWPath()); }

Result<std::vector<std::filesystem::path>> App::findAllSavedVariablesFiles() {
    return discovery::findAllSavedVariablesFiles(GetWoWPath());
}

void App::startWatcher() {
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
                                                  config_.watcherDelays);
    if (auto started = watcher_->Start(); !started) {
        log::info("Failed to start watcher: {}", started.error().message());
    }
}

void App::stopWatcher() {
    std::lock_guard lock(watcherMu_);
    if (!watcher_) return;
    watcher_->Stop();
    watcher_.reset();
}

bool App::watching() const {
    std::lock_guard lock(watcherMu_);
    return watcher_ != nullptr;
}

void App::onDataFilesChanged() {
    // Before the event: the page's reload must not be answered from memory.
    accountCache_.invalidate();
    if (!devMode()) emitEvent("data-updated");
    dataUpdated_.trySend();
}

}  // namespace velmora
