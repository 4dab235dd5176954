#pragma once
// The window's operations: quitting, the native dialogs, the close rule, and
// starting with the desktop session.

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "core/result.hpp"

namespace velmora {

class WindowHost;

class WindowOperations {
public:
    // The window the app runs in (the shell's context); nullptr detaches it.
    void attachWindow(std::shared_ptr<WindowHost> window);
    std::shared_ptr<WindowHost> host() const;
    // Set once a tray host shows the icon; while set, closing only hides.
    std::atomic<bool>& trayReady() { return trayReady_; }
    std::atomic<bool>& quitting() { return quitting_; }
    // The close rule: true cancels the close (the window is hidden instead).
    bool onBeforeClose();
    // Another start of the program was handed over: the window comes to the front.
    void onSecondStart();

    // The quit request: sets `quitting`, then asks the window to close.
    void QuitApp();
    Result<std::string> SelectDirectory();
    // Exports go through the window's save dialog; the developer server keeps the browser's download.
    Result<std::string> SaveExportFile(const std::string& suggestedName, const std::string& content);

    // Starting with the desktop session, minimised to the tray
    // (window_session.cpp), through the autostart entry in the user's
    // configuration folder.
    bool GetStartWithSession();
    Status SetStartWithSession(bool enabled);
    // The program the entry starts (tests); the running executable unless set.
    void setSessionProgram(std::filesystem::path executable);

private:
    mutable std::mutex windowMu_;  // guards window_
    std::shared_ptr<WindowHost> window_;
    std::atomic<bool> trayReady_{false};
    std::atomic<bool> quitting_{false};

    std::mutex sessionMu_;  // serialises changes of the autostart entry; guards sessionProgram_
    std::filesystem::path sessionProgram_;
};

}  // namespace velmora
