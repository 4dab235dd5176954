#pragma once
// Files left whole: writing every byte, creating folders, and replacing or
// creating a file so that a crash, a power loss or a failing step at any point
// leaves the old file or the new one, never a mix and never a stray temporary.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace velmora::platform {

// Writes all of `bytes`; 0, or the errno of the write that failed.
int writeAll(int fd, std::string_view bytes);

// mkdir -p: the missing folders of `folder` are created with `mode`. 0, or
// the errno for the first folder that could not be made (something else in
// its place reads as ENOTDIR), which is stored in `failedAt`.
int makeFolders(const std::filesystem::path& folder, mode_t mode, std::filesystem::path& failedAt);

// Leaves `path` to its owner alone: every right of the group and of others is
// taken away (0644 becomes 0600, 0755 becomes 0700; the owner's rights stay).
// A missing path is fine; a symbolic link is left as it is.
Status keepToOwner(const std::filesystem::path& path);

// Best effort: makes a rename or link inside `folder` survive a power loss.
void syncFolder(const std::filesystem::path& folder);

// The steps of a durable write that a test can make fail.
enum class WriteStep { Write, Rename };
// Test hook: answering true makes that step fail as if the system had refused
// it (the write stops half way, so a partial temporary exists when it fails).
using WriteFault = std::function<bool(WriteStep)>;

struct DurableWriteOptions {
    mode_t mode = 0644;  // of the new file, less umask
    WriteFault fault;
};

// Replaces (or creates) `file` with `content`: the bytes go to a temporary
// file created in the same folder, are flushed and renamed over `file`, then
// the folder is flushed. On failure ("cannot write <file>: <reason>") the old
// file is untouched and no temporary is left.
Status writeFileDurably(const std::filesystem::path& file, std::string_view content,
                        const DurableWriteOptions& options = {});

// The same, but an existing `file` is never replaced, even one that appears
// while writing: false when there is one, true when `file` now holds `content`.
Result<bool> createFileDurably(const std::filesystem::path& file, std::string_view content,
                               const DurableWriteOptions& options = {});

// writeFileDurably for callers that word their own message: 0, or the errno of
// the step that failed.
int replaceFile(const std::filesystem::path& file, std::string_view content);

// The whole of `file`; refused when it is not a regular file or holds more
// than `limit` bytes.
Result<std::string> readWholeFile(const std::filesystem::path& file, int64_t limit);

}  // namespace velmora::platform
