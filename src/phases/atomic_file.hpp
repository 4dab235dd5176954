#pragma once
// Whole-file replacement that never leaves a truncated file behind: the new
// content goes to a temporary file in the same folder, is flushed to disk and
// then renamed over the old one.

#include <filesystem>
#include <string_view>

#include "core/result.hpp"

namespace velmora::phases {

// Creates `folder` and its missing parents with permission 0755 (less umask).
Status createFolders(const std::filesystem::path& folder);

// Replaces `file` with `content` (permission 0644 less umask). On failure the
// old file is left as it was.
Status writeFileAtomically(const std::filesystem::path& file, std::string_view content);

}  // namespace velmora::phases
