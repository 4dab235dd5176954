#pragma once
// The window mode: a GTK window with the page in a WebKitGTK web view, the tray
// icon, and the page's bridge to the bound operations.

#include <functional>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace velmora {

class App;
class Bindings;

namespace shell {

// What tests may do to a running window. Every method runs on the UI thread.
class TestDriver {
public:
    virtual ~TestDriver() = default;
    // Runs `functionBody` as an async function in the page; `done` gets the
    // JSON of its answer or the reason it failed.
    virtual void runScript(const std::string& functionBody, std::function<void(Result<std::string>)> done) = 0;
    // Closes the window as the user's close button does.
    virtual void closeWindow() = 0;
    virtual bool windowVisible() = 0;
    // Activates the tray menu item with this label.
    virtual Status activateTrayItem(std::string_view label) = 0;
    // Answers an open file chooser: the folder (a save dialog: the file's whole
    // path), or "" to cancel. Answers the chooser's title, or fails while it is
    // not ready yet (ask again).
    virtual Result<std::string> answerFolderChooser(const std::string& folder) = 0;
    // Sends a key press to the window, as the keyboard would.
    virtual void pressKey(unsigned keyval, bool control) = 0;
    // Saves the whole screen as PNG.
    virtual Status screenshot(const std::string& path) = 0;
};

struct Options {
    // Starts with the window hidden and only the tray icon shown (as the
    // desktop session's autostart does). Without a tray the window shows.
    bool startHidden = false;
    // Test hook: called on the UI thread once the page has loaded. The
    // program itself never sets it.
    std::function<void(TestDriver&)> onPageLoaded;
};

// Registers the tray, opens the window, runs the start-up hook on a background
// thread and serves the page until the window has gone for good; then shuts
// the app down and removes the tray icon. Fails, with an error of kind
// NotFound and nothing started, when no display can be opened.
Status runWindow(App& app, const Bindings& bindings, const Options& options = {});

struct BrowserModeOptions {
    // Opens the page in the default browser at start (tests open it themselves).
    bool openBrowser = true;
    // Uses the display for the tray and the folder chooser when one can be opened.
    bool useDisplay = true;
};

// The page in the default browser instead of a window: served on a free
// loopback port with this run's key, with the tray icon when a display and a
// tray host exist. Runs until Ctrl+C, the tray's Quit or the page's quit.
Status runBrowserMode(App& app, const BrowserModeOptions& options = {});

// Hands `work` to the UI thread from any thread (for tests driving the window).
void postToUiThread(std::function<void()> work);

}  // namespace shell
}  // namespace velmora
