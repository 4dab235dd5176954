#pragma once
// Native dialogs of the window toolkit. UI thread only.

#include <functional>
#include <string>

#include "core/result.hpp"

namespace velmora::platform {

using FolderChosen = std::function<void(Result<std::string>)>;

// Shows the folder chooser titled `title` over `parentWindow` (the toolkit's
// window handle, may be null) and returns at once. `done` runs once on the UI
// thread with the folder, "" when the user cancels, or the dialog's failure.
// The returned function closes the dialog early, answering "".
std::function<void()> chooseFolder(void* parentWindow, const std::string& title, FolderChosen done);

// The save dialog: as chooseFolder, for a file to write, starting at the name
// `suggestedName` in the user's documents folder. The dialog itself asks
// before an existing file is replaced; nothing is written here.
std::function<void()> chooseSaveFile(void* parentWindow, const std::string& title, const std::string& suggestedName,
                                     FolderChosen done);

}  // namespace velmora::platform
