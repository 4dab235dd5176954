#include "app/account_operations.hpp"
#include "companion/bundled_addon.hpp"
#include "core/log.hpp"
#include "core/text.hpp"

namespace velmora {

companion::AddonStatus AccountOperations::GetAddonStatus() {
    return companion::addonStatus(GetWoWPath(), companion::bundledVersion());
}

Result<std::string> AccountOperations::InstallAddon() {
    const auto path = GetWoWPath();
    auto installed = companion::installAddon(path, addonFiles(), companion::bundledVersion());
    if (!installed) {
        log::info("[Addon] Warning: install failed: {}", installed.error().message());
        return installed;
    }
    log::info("[Addon] Installed VelmoraCompanion {} into {}", *installed,
              text::quote(companion::addonFolder(path).string()));
    return installed;
}

}  // namespace velmora
