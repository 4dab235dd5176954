#pragma once
// What an account load reads besides the database: the game folder, the data
// files its listing finds and, for each file, the identity of its contents on
// disk. Two equal observations mean that, as far as the file system can
// tell, nothing a load reads has changed in between.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/result.hpp"

namespace velmora::loading {

// A data file as stat sees it. A rewrite in place changes the size or the
// times; a file replaced by another changes the inode; the status-change time
// also moves when a rewrite puts the modification time back.
struct FileIdentity {
    std::filesystem::path path;
    int error = 0;  // errno of the look-up; 0 when the file was there
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    int64_t modifiedNs = 0;
    int64_t changedNs = 0;

    bool operator==(const FileIdentity&) const = default;
};

// The identity of one file; records the error of a failed look-up.
FileIdentity identityOf(const std::filesystem::path& path);

// Nanoseconds since the Unix epoch on the clock that file times use.
int64_t fileClockNowNs();

struct DataFiles {
    std::string wowPath;
    // The data files as findAllSavedVariablesFiles lists them, or its failure.
    Result<std::vector<std::filesystem::path>> listing;
    std::vector<FileIdentity> identities;  // one per listed file, same order
    // No file changed within the settle time before the look: a file written
    // again within the file system's time resolution could keep its times,
    // so what was read from a file still being written is not reused.
    bool settled = true;

    // The same folder, the same listing (or failure text) and the same
    // identities; `settled` is not compared.
    bool sameAs(const DataFiles& other) const;
};

// Lists the data files of `wowPath` and looks at each.
DataFiles observeDataFiles(const std::string& wowPath, std::chrono::nanoseconds settle);

}  // namespace velmora::loading
