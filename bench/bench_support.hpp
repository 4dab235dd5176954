#pragma once
// What the benchmarks share: generated SavedVariables files and game
// installations in a scratch folder, and the peak memory of one operation.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::bench {

// A folder under /tmp for generated files, removed when the process ends.
const std::filesystem::path& scratchFolder();

// One generated SavedVariables file per size: "small", "realistic", "large"
// (40,000 auction items, more than a Lua chunk can hold) and
// "largest_loadable" (8,000 items: close to the most a Lua 5.1 chunk holds).
struct Sample {
    std::filesystem::path path;
    uint64_t bytes = 0;
};
const Sample& sample(const std::string& size);

// A game folder with one generated file per account, distinct seeds:
// "realistic" has 3 accounts of the realistic size, "large" 10 accounts of
// 50 characters and 8,000 auction items with 30 days of history,
// "one_large" 9 small accounts and, sorting last, one of the generator's
// large size (50 characters, 40,000 auction items with 30 days of history,
// 47 MB). Written "now" puts the price history inside the market trends'
// window.
struct Installation {
    std::filesystem::path path;
    std::vector<std::filesystem::path> files;
    uint64_t bytes = 0;
};
enum class Written { Fixed, Now };
const Installation& installation(const std::string& size, Written written = Written::Fixed);

// The same data as a literal file of the generator, but with the auction
// items built by functions of `itemsPerFunction` items each: a legitimate
// file that only the interpreter reads, as large as Lua 5.1 can hold (one
// function holds about 262,000 constants).
std::string nonLiteral(std::string_view literalText, int itemsPerFunction);

// Writes `text` to `file` (folders created); stops the process on failure.
void writeFile(const std::filesystem::path& file, std::string_view text);

// Growth of the resident set while `operation` runs once in a forked child.
double peakGrowthMB(const std::function<void()>& operation);

}  // namespace velmora::bench
