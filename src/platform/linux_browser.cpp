#include "platform/browser.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <thread>

#include <fmt/format.h>
#include <gio/gio.h>

#include "core/text.hpp"
#include "platform/glib_owner.hpp"

extern char** environ;

namespace velmora::platform {
namespace {

std::string schemeOf(std::string_view url) {
    auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return {};
    std::string scheme(url.substr(0, colon));
    for (char c : scheme) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return {};
    }
    return text::asciiLower(scheme);
}

// xdg-open as a direct child (no shell). It may wait for the browser to end,
// so a detached thread reaps it.
bool spawnXdgOpen(const std::string& url) {
    pid_t pid = 0;
    char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

}  // namespace

Status openInBrowser(std::string_view url) {
    auto scheme = schemeOf(url);
    if (scheme != "http" && scheme != "https" && scheme != "mailto")
        return fail(fmt::format("refusing to open {} outside the program", text::quote(url)));
    std::string address(url);
    GErrorPtr error;
    if (g_app_info_launch_default_for_uri(address.c_str(), nullptr, receive(error))) return {};
    const std::string reason = messageOf(error, "no handler");
    if (spawnXdgOpen(address)) return {};
    return fail(fmt::format("could not open {} in the browser: {}", text::quote(url), reason));
}

}  // namespace velmora::platform
