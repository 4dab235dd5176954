#pragma once
// The file name of a kept copy carries everything a listing shows (time,
// what the file held, its size and a short content hash), so listing never
// decompresses anything.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::backup {

// What one SavedVariables file holds, as the loader counted it.
struct FileSummary {
    int64_t characters = 0;
    int64_t scanItems = 0;
    int64_t scanDays = 0;  // days of price history in the auction scan

    bool operator==(const FileSummary&) const = default;
};

struct CopyName {
    int64_t time = 0;      // Unix seconds (UTC), to the second
    int64_t sequence = 0;  // tells apart copies kept within the same second
    FileSummary summary;
    int64_t originalSize = 0;
    std::string hash;  // 16 lower-case hex digits
    bool wiped = false;
};

// "20261215T134500Z.c12.i40000.d30.s45000000.0123456789abcdef.lua.zst", with
// "-<sequence>" after the time when above 0 and ".wiped" before ".lua".
std::string formatCopyName(const CopyName& name);

// The parts of a name formatCopyName made; nullopt for anything else, which
// includes every name holding a path separator or "..".
std::optional<CopyName> parseCopyName(std::string_view fileName);

// Game account folder names: letters, digits and "_-#.@", 1 to 64 of them, not
// starting with "." — nothing that could name a path outside one folder.
bool isSafeAccountName(std::string_view account);

// Unix seconds as "YYYYMMDDTHHMMSSZ" and back.
std::string compactUtcTime(int64_t unixSeconds);
std::optional<int64_t> parseCompactUtcTime(std::string_view text);

}  // namespace velmora::backup
