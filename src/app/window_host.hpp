#pragma once
// What the application may ask of the window it runs in (the shell's context
// handle). The window shell implements it; every call may come from any thread.

#include <string>

#include "core/result.hpp"

namespace velmora {

class WindowHost {
public:
    virtual ~WindowHost() = default;
    // Shows the window, unminimised and in front.
    virtual void show() = 0;
    virtual void hide() = 0;
    // Asks the shell to close the window and end; the close rule is asked first.
    virtual void quit() = 0;
    // The native folder chooser over the window: the folder, or "" when cancelled.
    virtual Result<std::string> selectDirectory(const std::string& title) = 0;
    // The native save dialog over the window (it asks before replacing a file),
    // then `content` written whole to the chosen file: its path, or "" when cancelled.
    virtual Result<std::string> saveFile(const std::string& /*suggestedName*/, const std::string& /*content*/) {
        return fail("this window cannot save files");
    }
};

}  // namespace velmora
