#pragma once
// The user's folders (XDG base directories on Linux). Each answer is empty when
// no folder can be named (no HOME and no XDG variable).

#include <filesystem>

namespace velmora::platform {

std::filesystem::path homeFolder();  // $HOME
std::filesystem::path configHome();  // $XDG_CONFIG_HOME or ~/.config
std::filesystem::path dataHome();    // $XDG_DATA_HOME or ~/.local/share
std::filesystem::path stateHome();   // $XDG_STATE_HOME or ~/.local/state

// This user's session folder for sockets and locks: $XDG_RUNTIME_DIR/velmora,
// or <state>/velmora/run when the session names none.
std::filesystem::path runtimeFolder();

// Where the debug log and its failure file live: <state>/velmora.
std::filesystem::path logFolder();

}  // namespace velmora::platform
