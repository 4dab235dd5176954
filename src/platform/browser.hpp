#pragma once
// Opening a web address in the user's default browser.

#include <string_view>

#include "core/result.hpp"

namespace velmora::platform {

// Hands `url` to the desktop's default handler without waiting for it. Only
// http, https and mailto addresses are opened: a page must not make the program
// start some other handler.
Status openInBrowser(std::string_view url);

}  // namespace velmora::platform
