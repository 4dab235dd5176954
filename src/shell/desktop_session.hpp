#pragma once
// What the window and the browser mode both ask of the desktop session.

#include <filesystem>

namespace velmora::shell {

// A folder of the program's own data (the page's storage, the tray icon),
// inside a velmora folder that only its owner may enter.
std::filesystem::path appFolder(const char* name);

// Tray hosts are reached over the session bus; without one the indicator
// library has nothing to talk to, and it reads freed memory trying.
bool hasSessionBus();

}  // namespace velmora::shell
