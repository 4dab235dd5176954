#pragma once
// The application object: owns every service for the whole process. Services
// never own each other; they meet only here. Operations are grouped by area in
// the app_*.cpp files.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "core/result.hpp"
#include "core/signal_queue.hpp"

namespace velmora {

class WindowHost;

class App {
public:
    explicit App(std::string ragURL);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Start-up sequence; `devMode` runs it without window or tray.
    void startup(bool devMode);
    // Shutdown in its order; safe to call once after startup.
    void shutdown();

    const std::string& ragURL() const { return ragURL_; }
    SignalQueue& dataUpdated() { return dataUpdated_; }
    bool devMode() const { return devMode_.load(); }
    std::atomic<bool>& quitting() { return quitting_; }

    // Window and events (app_window.cpp).
    // Events to the page: a name and the payload values as a JSON array text.
    using EventSink = std::function<void(const std::string& name, const std::string& argsJson)>;
    void setEventSink(EventSink sink);
    // Sends an event when a sink is set (any thread); `argsJson` is "[]" for none.
    void emitEvent(const std::string& name, const std::string& argsJson = "[]");
    // The window the app runs in (the shell's context); nullptr detaches it.
    void attachWindow(std::shared_ptr<WindowHost> window);
    std::shared_ptr<WindowHost> window() const;
    // Set once a tray host shows the icon; while set, closing only hides.
    std::atomic<bool>& trayReady() { return trayReady_; }
    // The close rule: true cancels the close (the window is hidden instead).
    bool onBeforeClose();
    // The quit request: sets `quitting`, then asks the window to close.
    void QuitApp();
    Result<std::string> SelectDirectory();

private:
    mutable std::mutex windowMu_;
    std::shared_ptr<WindowHost> window_;
    EventSink eventSink_;
    std::atomic<bool> trayReady_{false};

    std::string ragURL_;
    SignalQueue dataUpdated_;
    std::atomic<bool> devMode_{false};
    std::atomic<bool> quitting_{false};
};

// `RAG_SERVICE_URL` when set and non-empty, else the built-in cloud address.
std::string ragURLFromEnvironment();

}  // namespace velmora
