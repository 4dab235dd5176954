#include "app/window_operations.hpp"

#include "app/window_host.hpp"
#include "core/log.hpp"

namespace velmora {

void WindowOperations::attachWindow(std::shared_ptr<WindowHost> window) {
    std::lock_guard lock(windowMu_);
    window_ = std::move(window);
}

std::shared_ptr<WindowHost> WindowOperations::host() const {
    std::lock_guard lock(windowMu_);
    return window_;
}

bool WindowOperations::onBeforeClose() {
    if (quitting_.load() || !trayReady_.load()) return false;
    if (auto window = host()) window->hide();
    return true;
}

void WindowOperations::onSecondStart() {
    log::line("A second start of Velmora was handed over to this window");
    if (auto window = host()) window->show();
}

void WindowOperations::QuitApp() {
    quitting_.store(true);
    if (auto window = host()) window->quit();
}

Result<std::string> WindowOperations::SelectDirectory() {
    auto window = host();
    if (!window) return fail("no window to show the folder dialog in");
    return window->selectDirectory("Select WoW Installation Folder");
}

Result<std::string> WindowOperations::SaveExportFile(const std::string& suggestedName, const std::string& content) {
    auto window = host();
    if (!window) return fail("no window to show the save dialog in");
    return window->saveFile(suggestedName, content);
}

}  // namespace velmora
