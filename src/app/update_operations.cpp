// Self-update operations of the binding surface.

#include <utility>

#include <fmt/format.h>

#include "app/app_core.hpp"
#include "app/build_config.hpp"
#include "app/update_operations.hpp"
#include "app/window_operations.hpp"
#include "core/log.hpp"
#include "platform/process.hpp"
#include "updater/updater.hpp"
#include "updater/version.hpp"

namespace velmora {
namespace {

constexpr const char* kNotInitialized = "updater not initialized";

}  // namespace

std::string UpdateOperations::GetAppVersion() { return std::string(build::appVersion); }

Result<updater::UpdateInfo> UpdateOperations::CheckForUpdate() {
    auto updater = core_.updater();
    if (!updater) return fail(kNotInitialized);
    auto info = updater->CheckForUpdate();
    if (info && info->Available) {
        log::info("[Updater] Update available: v{} -> v{}", updater::bareVersion(info->CurrentVersion),
                  updater::bareVersion(info->LatestVersion));
        core_.emitEvent("update-available", fmt::format("[{}]", updater::toJson(*info)));
    }
    return info;
}

Status UpdateOperations::PerformUpdate() {
    auto updater = core_.updater();
    if (!updater) return fail(kNotInitialized);
    // Shutdown stops the updater, which cancels a download still running.
    return updater->PerformUpdateForwarding({}, [this](const updater::UpdateProgress& progress) {
        core_.emitEvent("update-progress", fmt::format("[{}]", updater::toJson(progress)));
    });
}

std::string UpdateOperations::GetReleasePageURL() {
    auto updater = core_.updater();
    return updater ? updater->GetReleasePageURL() : std::string();
}

void UpdateOperations::RestartApp() {
    log::line("[Updater] Restarting application...");
    std::filesystem::path executable;
    if (auto updater = core_.updater(); updater && !updater->executable().empty()) {
        executable = updater->executable();
    } else if (auto current = platform::currentExecutable()) {
        executable = std::move(*current);
    } else {
        log::info("[Updater] Failed to get executable path: {}", current.error().message());
        return;
    }
    // A failure to start is not fatal: the user can start the program again.
    if (auto started = platform::startDetached(executable, platform::currentArguments()); !started)
        log::info("[Updater] Warning: {}", started.error().message());
    window_.QuitApp();
}

}  // namespace velmora
