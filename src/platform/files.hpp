#pragma once
// The low-level steps of leaving files whole: writing every byte, creating
// folders, and making a rename or link durable.

#include <sys/types.h>

#include <filesystem>
#include <string_view>

namespace velmora::platform {

// Writes all of `bytes`; 0, or the errno of the write that failed.
int writeAll(int fd, std::string_view bytes);

// mkdir -p: the missing folders of `folder` are created with `mode`. 0, or
// the errno for the first folder that could not be made (something else in
// its place reads as ENOTDIR), which is stored in `failedAt`.
int makeFolders(const std::filesystem::path& folder, mode_t mode, std::filesystem::path& failedAt);

// Best effort: makes a rename or link inside `folder` survive a power loss.
void syncFolder(const std::filesystem::path& folder);

// Replaces `file` with `content` without ever leaving it half written: the
// bytes go to a temporary file in the same folder, are flushed and renamed
// over it (permission 0644 less umask). 0, or the errno of the step that
// failed, in which case the old file is untouched and no temporary is left.
int replaceFile(const std::filesystem::path& file, std::string_view content);

}  // namespace velmora::platform
