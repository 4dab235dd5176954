#pragma once
// The page in the player's own browser: the page and its protocol on a free
// loopback port with this run's key, and the way to open it there without the
// key ever appearing on a command line that other users can read.

#include <filesystem>
#include <memory>
#include <string>

#include "core/result.hpp"

namespace velmora {
class App;
}

namespace velmora::devserver {

class BrowserSession {
public:
    // `launcherFolder` holds the small page that forwards the browser to the
    // address with the key; only its owner may read it.
    BrowserSession(App& app, std::filesystem::path launcherFolder);
    ~BrowserSession();  // stops serving and removes the launcher
    BrowserSession(const BrowserSession&) = delete;
    BrowserSession& operator=(const BrowserSession&) = delete;

    // Binds 127.0.0.1 on a free port, writes the launcher and serves on a
    // thread of its own; the program's events reach the page from here on.
    Status start();
    // Opens the page in the default browser (again: a second tab is fine).
    Status openPage();
    // The launcher's path: opening it in a browser opens the page.
    const std::filesystem::path& launcher() const;
    // "http://127.0.0.1:<port>", without the key.
    const std::string& origin() const;
    // Safe from any thread and more than once.
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The launcher page's text: forwards at once to `address` (script, then a
// refresh for browsers without script), and says where it goes otherwise.
std::string launcherPage(const std::string& address);

}  // namespace velmora::devserver
