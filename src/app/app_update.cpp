// Self-update operations of the binding surface.

#include <utility>

#include <fmt/format.h>

#include "app/app.hpp"
#include "app/build_config.hpp"
#include "core/log.hpp"
#include "platform/process.hpp"
#include "updater/updater.hpp"
#include "updater/version.hpp"

namespace velmora {
namespace {

constexpr const char* kNotInitialized = "updater not initialized";

}  // namespace

updater::UpdaterOptions defaultUpdaterOptions() {
    updater::UpdaterOptions options;
    options.currentVersion = std::string(build::appVersion);
    options.manifestURL = std::string(build::updateManifestURL);
    options.publicKey = std::string(build::updatePublicKey);
    options.timeout = std::chrono::seconds(30);
    options.assetKey = updater::platformAssetKey();
    // Resolved now: once an update has replaced the file, /proc/self/exe names
    // the deleted original.
    if (auto executable = platform::currentExecutable()) {
        options.executable = std::move(*executable);
    } else {
        // options.executable stays empty in this case. RestartApp treats an empty path as unknown
        // and asks the platform again.
        log::info("[Updater] Warning: Failed to get executable path: {}", executable.error().message());
    }
    return options;
}

void App::initUpdater() { initUpdater(defaultUpdaterOptions()); }

// Can be called again: the new updater replaces the old one, which is then stopped.
void App::initUpdater(updater::UpdaterOptions options) {
    auto created = std::make_shared<updater::Updater>(std::move(options));
    // Set before the updater is published, so no caller of appUpdater() can get it without this
    // setting.
    created->SetAutoDownload(false);
    std::shared_ptr<updater::Updater> previous;
    {
        // Only the pointer swap happens under the lock. After it, new callers get the new updater
        // while `previous` keeps the old one alive for stopping.
        std::lock_guard lock(updaterMu_);
        previous = std::exchange(appUpdater_, std::move(created));
    }
    // stop() runs outside updaterMu_, so however long it takes, appUpdater() does not block on it.
    if (previous) previous->stop();
}

std::shared_ptr<updater::Updater> App::appUpdater() const {
    std::lock_guard lock(updaterMu_);
    return appUpdater_;
}

std::string App::GetAppVersion() { return std::string(build::appVersion); }

Result<updater::UpdateInfo> App::CheckForUpdate() {
    auto updater = appUpdater();
    if (!updater) return fail(kNotInitialized);
    auto info = updater->CheckForUpdate();
    // A failed check and a check that finds nothing both skip the event; the caller still gets the
    // result either way.
    if (info && info->Available) {
        log::info("[Updater] Update available: v{} -> v{}", updater::bareVersion(info->CurrentVersion),
                  updater::bareVersion(info->LatestVersion));
        // Event arguments travel as a JSON array, so the single record is wrapped in brackets:
        // {...} is sent as [{...}].
        emitEvent("update-available", fmt::format("[{}]", updater::toJson(*info)));
    }
    return info;
}

Status App::PerformUpdate() {
    auto updater = appUpdater();
    if (!updater) return fail(kNotInitialized);
    // Shutdown stops the updater, which cancels a download still running.
    return updater->PerformUpdateForwarding({}, [this](const updater::UpdateProgress& progress) {
        // The callback holds a bare `this`, so the App must outlive the running update.
        emitEvent("update-progress", fmt::format("[{}]", updater::toJson(progress)));
    });
}

std::string App::GetReleasePageURL() {
    auto updater = appUpdater();
    // The return type has no room for an error, so a missing updater shows as an empty string.
    return updater ? updater->GetReleasePageURL() : std::string();
}

void App::RestartApp() {
    log::line("[Updater] Restarting application...");
    std::filesystem::path executable;
    // The path stored when the updater was set up wins, because a lookup made after an update may
    // name the replaced file. The fresh lookup serves only when there is no updater or its path is
    // empty.
    if (auto updater = appUpdater(); updater && !updater->executable().empty()) {
        executable = updater->executable();
    } else if (auto current = platform::currentExecutable()) {
        executable = std::move(*current);
    } else {
        log::info("[Updater] Failed to get executable path: {}", current.error().message());
        // Without a path nothing can be started, so the running application stays open instead of
        // quitting.
        return;
    }
    // A failure to start is not fatal: the user can start the program again.
    if (auto started = platform::startDetached(executable, platform::currentArguments()); !started)
        log::info("[Updater] Warning: {}", started.error().message());
    QuitApp();
}

void App::stopUpdater() {
    // The stopped updater stays in appUpdater_, so later calls still reach it instead of answering
    // "updater not initialized".
    if (auto updater = appUpdater()) updater->stop();
}

}  // namespace velmora
