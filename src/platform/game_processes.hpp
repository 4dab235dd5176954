#pragma once
// Finding a running game client, natively or under Wine/Proton, where its
// command line still names the Windows executable (Wow.exe, WowClassic.exe…).

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::platform {

// Whether a NUL-separated command line (as /proc/<pid>/cmdline holds it) runs
// the game: its program, or the program a wine loader was given, is Wow.exe,
// WowClassic.exe, WowClassicT.exe, WowB.exe, Wow-64.exe and the like.
bool isGameCommandLine(std::string_view commandLine);

// The executable names of the game processes running now, read from
// `procRoot`/<pid>/cmdline; processes that vanish or cannot be read are skipped.
std::vector<std::string> findGameProcesses(const std::filesystem::path& procRoot = "/proc");

}  // namespace velmora::platform
