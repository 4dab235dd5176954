#pragma once
// Replaces a file so that a crash or a failing step at any point leaves either
// the old file or the new one, never a mix: temporary file in the same folder,
// fsync, rename, fsync of the folder.

#include <filesystem>
#include <functional>
#include <string_view>

#include "core/result.hpp"

namespace velmora::backup {

enum class WriteStep { Write, Rename };

// Test hook: answering true makes that step fail as if the system had refused it
// (the write stops half way, so a partial temporary exists when it fails).
using WriteFault = std::function<bool(WriteStep)>;

Status writeFileDurably(const std::filesystem::path& file, std::string_view bytes,
                        const WriteFault& fault = {});

Result<std::string> readWholeFile(const std::filesystem::path& file, int64_t limit);

}  // namespace velmora::backup
