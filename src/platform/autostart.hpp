#pragma once
// Starting the program with the desktop session: an XDG autostart entry in the
// user's autostart folder that starts it minimised to the tray.

#include <filesystem>
#include <string>

#include "core/result.hpp"

namespace velmora::platform {

// The entry's file name: the same id as the installed application entry.
inline constexpr const char* kAutostartEntryName = "app.velmora.Velmora.desktop";

class SessionAutostart {
public:
    // The user's autostart folder, <config home>/autostart.
    SessionAutostart();
    // Another folder (tests). An empty one stands for "no folder can be named".
    explicit SessionAutostart(std::filesystem::path folder);

    const std::filesystem::path& entryFile() const { return entry_; }

    // On only when the entry is there, is ours (it starts a velmora program or
    // this one) and the desktop has not switched it off (Hidden=true or
    // X-GNOME-Autostart-enabled=false, as session settings write it).
    bool enabled() const;
    // Writes the entry whole, starting `executable` with --minimized; an entry
    // of the same name that is not ours is replaced.
    Status enable(const std::filesystem::path& executable);
    // Removes our entry; none there is fine, and one that is not ours is left alone.
    Status disable();

private:
    std::filesystem::path folder_;
    std::filesystem::path entry_;
};

// The Exec value that starts `executable` with --minimized, quoted and escaped
// as desktop entries require, or an error for a path no entry can hold
// (control characters, not UTF-8).
Result<std::string> autostartExecValue(const std::filesystem::path& executable);

// The whole entry file that starts `executable` with --minimized.
Result<std::string> autostartEntry(const std::filesystem::path& executable);

// The program an Exec value starts, with its quoting and escapes undone
// ("" when the value names none).
std::string execProgram(std::string_view exec);

}  // namespace velmora::platform
