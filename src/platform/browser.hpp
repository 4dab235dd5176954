#pragma once
// Opening a web address in the user's default browser.

#include <filesystem>
#include <string_view>

#include "core/result.hpp"

namespace velmora::platform {

// Hands `url` to the desktop's default handler without waiting for it. Only
// http, https and mailto addresses are opened: a page must not make the program
// start some other handler.
Status openInBrowser(std::string_view url);

// Opens the program's own local page `file` in the default web browser (the
// handler of http addresses, not whatever handles the file's type).
Status openFileInBrowser(const std::filesystem::path& file);

}  // namespace velmora::platform
