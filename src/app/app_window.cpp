/*
 * Connects the application to its window and to the page's event listener. Both are set from
 * outside and may be missing, so each use copies the pointer or sink under windowMu_, releases the
 * lock and only then calls it. Closing hides the window while the tray is ready; QuitApp sets
 * quitting_ first so that the close it causes goes through.
 */
#include "app/app.hpp"
#include "app/window_host.hpp"
#include "core/log.hpp"

namespace velmora {

void App::setEventSink(EventSink sink) {
    std::lock_guard lock(windowMu_);
    eventSink_ = std::move(sink);
}

void App::emitEvent(const std::string& name, const std::string& argsJson) {
    // Calling a copy outside the lock lets the sink call back into these methods without deadlock.
    EventSink sink;
    {
        std::lock_guard lock(windowMu_);
        sink = eventSink_;
    }
    if (sink) sink(name, argsJson);
}

void App::attachWindow(std::shared_ptr<WindowHost> window) {
    std::lock_guard lock(windowMu_);
    window_ = std::move(window);
}

std::shared_ptr<WindowHost> App::window() const {
    std::lock_guard lock(windowMu_);
    return window_;
}

// True means the close was handled here and must not go on.
bool App::onBeforeClose() {
    if (quitting_.load() || !trayReady_.load()) return false;
    if (auto host = window()) host->hide();
    return true;
}

void App::onSecondStart() {
    log::line("A second start of Velmora was handed over to this window");
    if (auto host = window()) host->show();
}

void App::QuitApp() {
    quitting_.store(true);
    if (auto host = window()) host->quit();
}

Result<std::string> App::SelectDirectory() {
    auto host = window();
    if (!host) return fail("no window to show the folder dialog in");
    return host->selectDirectory("Select WoW Installation Folder");
}

}  // namespace velmora
