#pragma once
// Bounds on reading one SavedVariables file, so a hostile or broken file ends
// in an error instead of hanging or exhausting the process.

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace velmora::savedvars {

struct ReaderLimits {
    // Larger files are refused before anything is read into memory.
    uint64_t maxFileBytes = uint64_t{256} << 20;
    // The interpreter may use base + perFileByte x file size bytes, at most max.
    // A literal table needs about 3 bytes per byte of text at its peak.
    uint64_t baseMemoryBytes = uint64_t{64} << 20;
    uint64_t memoryPerFileByte = 8;
    uint64_t maxMemoryBytes = uint64_t{2} << 30;
    // Wall-clock budget for compiling and running the chunk: checked while
    // compiling, every few thousand instructions (inside pcall, xpcall
    // handlers, coroutines and metamethods too), on allocations, and inside
    // table.sort's comparisons. The game's own files never get here (they are
    // read without the interpreter); the largest chunk Lua 5.1 can hold runs
    // in well under a second.
    std::chrono::milliseconds timeBudget{5000};
    // Tables nested deeper than this read as empty tables; the data layout
    // itself never goes below depth 6.
    int maxTableDepth = 32;

    uint64_t memoryCap(uint64_t fileBytes) const {
        if (baseMemoryBytes >= maxMemoryBytes) return maxMemoryBytes;
        if (memoryPerFileByte != 0 && fileBytes > (maxMemoryBytes - baseMemoryBytes) / memoryPerFileByte) {
            return maxMemoryBytes;
        }
        return baseMemoryBytes + memoryPerFileByte * fileBytes;
    }
};

}  // namespace velmora::savedvars
