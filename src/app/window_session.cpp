// Starting with the desktop session: the settings switch writes or removes the
// autostart entry, and reads it back, so a switch-off in the desktop's own
// session settings shows as off.

#include "app/window_operations.hpp"
#include "core/log.hpp"
#include "platform/autostart.hpp"
#include "platform/process.hpp"

namespace velmora {

void WindowOperations::setSessionProgram(std::filesystem::path executable) {
    std::lock_guard lock(sessionMu_);
    sessionProgram_ = std::move(executable);
}

bool WindowOperations::GetStartWithSession() {
    return platform::SessionAutostart{}.enabled();
}

Status WindowOperations::SetStartWithSession(bool enabled) {
    std::lock_guard lock(sessionMu_);
    // The folder is looked up on every call: it follows the environment.
    platform::SessionAutostart autostart;
    const bool before = autostart.enabled();
    Status changed;
    if (enabled) {
        Result<std::filesystem::path> program = sessionProgram_;
        if (sessionProgram_.empty()) program = platform::currentExecutable();
        if (!program) return failWrapped("cannot name the program to start", program.error());
        changed = autostart.enable(*program);
    } else {
        changed = autostart.disable();
    }
    if (!changed) {
        log::info("Warning: start with the desktop session: {}", changed.error().message());
        return changed;
    }
    if (before != enabled) log::info("Start with the desktop session: {}", enabled ? "on" : "off");
    return {};
}

}  // namespace velmora
