/*
 * Opens web addresses and local files in the user's browser. openInBrowser lets only http, https
 * and mailto through and asks GLib for the default handler. openFileInBrowser turns the path into
 * a URI and starts the handler for http, so a page goes to the browser and not to whatever program
 * its file type is tied to. Both fall back to xdg-open, and the text in `reason` ends up in the
 * error message.
 */
#include "platform/browser.hpp"

#include <cctype>
#include <string>

#include <fmt/format.h>
#include <gio/gio.h>

#include "core/text.hpp"
#include "platform/glib_owner.hpp"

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

// xdg-open as a direct child (no shell). GLib reaps it through an
// intermediate child, so nothing waits for a browser that may never end.
bool spawnXdgOpen(const std::string& url, std::string& reason) {
    char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
    GErrorPtr error;
    if (g_spawn_async(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, receive(error)))
        return true;
    reason = messageOf(error, "xdg-open cannot be started");
    return false;
}

}  // namespace

Status openInBrowser(std::string_view url) {
    auto scheme = schemeOf(url);
    if (scheme != "http" && scheme != "https" && scheme != "mailto")
        return fail(fmt::format("refusing to open {} outside the program", text::quote(url)));
    // The C calls below need a terminating null, which a string_view does not promise.
    std::string address(url);
    GErrorPtr error;
    if (g_app_info_launch_default_for_uri(address.c_str(), nullptr, receive(error))) return {};
    std::string reason = messageOf(error, "no handler");
    if (spawnXdgOpen(address, reason)) return {};
    return fail(fmt::format("could not open {} in the browser: {}", text::quote(url), reason));
}

Status openFileInBrowser(const std::filesystem::path& file) {
    GErrorPtr error;
    GCharPtr uri(g_filename_to_uri(file.c_str(), nullptr, receive(error)));
    if (!uri) return fail(fmt::format("cannot open {}: {}", text::quote(file.string()), messageOf(error, "bad path")));
    std::string reason = "no web browser is set up";
    if (auto browser = GObjectPtr<GAppInfo>::adopt(g_app_info_get_default_for_uri_scheme("http"))) {
        // A list of one node on the stack that borrows the text of `uri`, so there is nothing to
        // free.
        GList uris{uri.get(), nullptr, nullptr};
        if (g_app_info_launch_uris(browser.get(), &uris, nullptr, receive(error))) return {};
        reason = messageOf(error, "the browser cannot be started");
    }
    if (spawnXdgOpen(uri.get(), reason)) return {};
    return fail(fmt::format("could not open {} in the browser: {}", text::quote(file.string()), reason));
}

}  // namespace velmora::platform
