#pragma once
// Self-update. Before start-up has built the services the checks fail with
// "updater not initialized" and the release page is empty.

#include <string>

#include "core/result.hpp"
#include "updater/manifest.hpp"

namespace velmora {

class AppCore;
class WindowOperations;

class UpdateOperations {
public:
    UpdateOperations(AppCore& core, WindowOperations& window) : core_(core), window_(window) {}

    std::string GetAppVersion();
    Result<updater::UpdateInfo> CheckForUpdate();
    Status PerformUpdate();
    std::string GetReleasePageURL();
    // Starts the executable again with the same arguments, then quits.
    void RestartApp();

private:
    AppCore& core_;
    WindowOperations& window_;
};

}  // namespace velmora
