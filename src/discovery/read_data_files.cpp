/*
 * Parses data files on several threads when there is more than one file and more than one core.
 * Workers draw indexes from a shared atomic counter and write to the result slot of the same
 * number, so no two touch the same slot and a slow file does not hold up the rest.
 */
#include <algorithm>
#include <atomic>
#include <thread>

#include "discovery/discovery.hpp"
#include "savedvars/reader.hpp"

namespace velmora::discovery {

std::vector<Result<model::AccountData>> readDataFiles(const std::vector<std::filesystem::path>& files) {
    std::vector<Result<model::AccountData>> results(files.size());
    // hardware_concurrency() may answer 0, hence the minimum of 1. The calling thread works too: 5
    // files on 4 cores make 4 workers, 3 of them new threads.
    size_t workers = std::min<size_t>(files.size(), std::max(1u, std::thread::hardware_concurrency()));
    if (workers <= 1) {
        for (size_t i = 0; i < files.size(); ++i) results[i] = savedvars::ParseSavedVariables(files[i]);
        return results;
    }
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < files.size(); i = next++) results[i] = savedvars::ParseSavedVariables(files[i]);
    };
    std::vector<std::jthread> threads;
    threads.reserve(workers - 1);
    for (size_t i = 1; i < workers; ++i) threads.emplace_back(work);
    work();
    return results;
}

}  // namespace velmora::discovery
