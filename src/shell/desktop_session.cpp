#include "shell/desktop_session.hpp"

#include <gio/gio.h>

#include "platform/files.hpp"
#include "platform/glib_owner.hpp"
#include "platform/paths.hpp"

namespace velmora::shell {

std::filesystem::path appFolder(const char* name) {
    auto data = platform::dataHome();
    auto own = (data.empty() ? std::filesystem::path(g_get_tmp_dir()) : data) / "velmora";
    std::filesystem::path failedAt;
    (void)platform::makeFolders(own, 0700, failedAt);
    (void)platform::keepToOwner(own);
    return own / name;
}

bool hasSessionBus() {
    platform::GErrorPtr error;
    auto bus = platform::GObjectPtr<GDBusConnection>::adopt(
        g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, platform::receive(error)));
    return static_cast<bool>(bus);
}

}  // namespace velmora::shell
