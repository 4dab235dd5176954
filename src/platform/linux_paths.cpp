/*
 * Works out the user's folders from environment variables; an empty path means that none could be
 * found. An absolute XDG value wins over a folder under HOME. Logs go below the state folder, and
 * so does the runtime folder when XDG_RUNTIME_DIR gives no absolute path.
 */
#include "platform/paths.hpp"

#include <cstdlib>

namespace velmora::platform {
namespace {

std::filesystem::path xdgFolder(const char* variable, const char* homeRelative) {
    const char* value = std::getenv(variable);
    // The XDG rules ignore relative values.
    if (value && *value && value[0] == '/') return value;
    auto home = homeFolder();
    // An empty home is passed on unjoined, because joining would give a relative path such as
    // .config, which depends on the current directory.
    return home.empty() ? home : home / homeRelative;
}

}  // namespace

std::filesystem::path homeFolder() {
    const char* home = std::getenv("HOME");
    return home && *home ? std::filesystem::path(home) : std::filesystem::path{};
}

std::filesystem::path configHome() { return xdgFolder("XDG_CONFIG_HOME", ".config"); }
std::filesystem::path dataHome() { return xdgFolder("XDG_DATA_HOME", ".local/share"); }
std::filesystem::path stateHome() { return xdgFolder("XDG_STATE_HOME", ".local/state"); }

std::filesystem::path runtimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') return std::filesystem::path(runtime) / "velmora";
    auto state = stateHome();
    return state.empty() ? std::filesystem::path{} : state / "velmora" / "run";
}

std::filesystem::path logFolder() {
    auto state = stateHome();
    return state.empty() ? std::filesystem::path{} : state / "velmora";
}

}  // namespace velmora::platform
