#pragma once
// The web view that shows the app's page.

#include <filesystem>
#include <functional>

#include <webkit2/webkit2.h>

namespace velmora::shell {

class Bridge;

// A web view (floating reference) on the app's page, with the bridge installed.
// Site data (the page's local storage) is kept under `dataFolder`.
// Navigation never leaves the page: outside links open in the user's browser.
WebKitWebView* createWebView(Bridge& bridge, const std::filesystem::path& dataFolder);

}  // namespace velmora::shell
