#pragma once
// The application object: owns every service for the whole process. Services
// never own each other; they meet only here. Operations are grouped by area in
// the app_*.cpp files.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "core/signal_queue.hpp"

namespace velmora {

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

private:
    std::string ragURL_;
    SignalQueue dataUpdated_;
    std::atomic<bool> devMode_{false};
    std::atomic<bool> quitting_{false};
};

// `RAG_SERVICE_URL` when set and non-empty, else the built-in cloud address.
std::string ragURLFromEnvironment();

}  // namespace velmora
