// ParseSavedVariables (which reads the game's literal form without Lua)
// against bare Lua 5.1 evaluation of the same text: a fresh interpreter with
// its standard libraries that only loads and runs the chunk, as `lua5.1 file`
// does. Both read the file from disk in each iteration.
//
// Counters: file_MB, peak_rss_MB (growth of the resident set while one call
// runs in a forked child) and peak_per_file (that growth over the file size).

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include "savedvars/convert.hpp"
#include "savedvars/file_text.hpp"
#include "savedvars/literal_reader.hpp"
#include "savedvars/reader.hpp"
#include "savedvars_generator.hpp"

namespace {

using velmora::tools::GeneratorOptions;

struct Sample {
    std::string path;
    uint64_t bytes = 0;
};

const Sample& sample(const std::string& size) {
    static std::map<std::string, Sample> samples;
    static std::string folder;
    if (folder.empty()) {
        char pattern[] = "/tmp/velmora-literal-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr) std::abort();
        folder = pattern;
        std::atexit([] { std::system(("rm -rf '" + folder + "'").c_str()); });
    }
    auto it = samples.find(size);
    if (it != samples.end()) return it->second;
    const GeneratorOptions options = size == "realistic" ? GeneratorOptions::realistic() : GeneratorOptions::large();
    const std::string text = velmora::tools::generateSavedVariables(options);
    Sample s{folder + "/" + size + "-VelmoraCompanion.lua", text.size()};
    std::ofstream(s.path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
    return samples.emplace(size, s).first->second;
}

long residentKiB() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long peakResidentKiB() {
    long peak = 0;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f) != nullptr) {
            if (std::sscanf(line, "VmHWM: %ld kB", &peak) == 1) break;
        }
        std::fclose(f);
    }
    return peak;
}

// Growth of the resident set while `operation` runs once in a forked child.
double peakGrowthMB(const std::function<void()>& operation) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        malloc_trim(0);
        // The child inherits the parent's high-water mark; start a fresh one.
        if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", f);
            std::fclose(f);
        }
        const long before = residentKiB();
        operation();
        const double growth = static_cast<double>(peakResidentKiB() - before) / 1024.0;
        if (write(fds[1], &growth, sizeof growth) != sizeof growth) _exit(1);
        _exit(0);
    }
    close(fds[1]);
    double growth = -1;
    if (read(fds[0], &growth, sizeof growth) != sizeof growth) growth = -1;
    close(fds[0]);
    waitpid(child, nullptr, 0);
    return growth;
}

velmora::savedvars::FileText readText(const Sample& s) {
    auto text = velmora::savedvars::readFileText(s.path, uint64_t{1} << 30);
    return text ? std::move(*text) : velmora::savedvars::FileText();
}

// Runs `once` (which returns an error text, empty on success) timed, after
// one untimed call and one in a child for the memory peak.
void measure(benchmark::State& state, const Sample& s, const std::function<std::string()>& once) {
    if (const std::string error = once(); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    const double peak = peakGrowthMB([&] { (void)once(); });
    for (auto _ : state) benchmark::DoNotOptimize(once());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.bytes));
    state.counters["file_MB"] = static_cast<double>(s.bytes) / 1e6;
    state.counters["peak_rss_MB"] = peak;
    state.counters["peak_per_file"] = peak * 1e6 / (1 << 20) / (static_cast<double>(s.bytes) / 1e6);
}

void BM_ParseSavedVariables(benchmark::State& state, const std::string& size) {
    const Sample& s = sample(size);
    measure(state, s, [&] {
        auto account = velmora::savedvars::ParseSavedVariables(s.path);
        return account ? std::string() : account.error().message();
    });
}

// The literal reader alone, building the whole tree without converting it.
void BM_LiteralTree(benchmark::State& state, const std::string& size) {
    const Sample& s = sample(size);
    measure(state, s, [&] {
        const auto text = readText(s);
        auto document = velmora::savedvars::readLiteralGlobal(text.view(), "VelmoraDB");
        return document ? std::string() : document.error().reason;
    });
}

// The whole text and the whole tree first, then the conversion: what
// ParseSavedVariables avoids by converting records as it reads them.
void BM_TreeThenModel(benchmark::State& state, const std::string& size) {
    const Sample& s = sample(size);
    measure(state, s, [&] {
        const auto text = readText(s);
        auto document = velmora::savedvars::readLiteralGlobal(text.view(), "VelmoraDB");
        if (!document) return document.error().reason;
        auto account = velmora::savedvars::convertVelmoraDB(document->root);
        return account ? std::string() : account.error().message();
    });
}

void BM_BareLua(benchmark::State& state, const std::string& size) {
    const Sample& s = sample(size);
    measure(state, s, [&] {
        const auto text = readText(s);
        lua_State* L = luaL_newstate();
        luaL_openlibs(L);
        std::string error;
        if (luaL_loadbuffer(L, text.view().data(), text.view().size(), "=VelmoraCompanion.lua") != 0 || lua_pcall(L, 0, 0, 0) != 0) {
            error = lua_tostring(L, -1);
        }
        lua_close(L);
        return error;
    });
}

}  // namespace

BENCHMARK_CAPTURE(BM_BareLua, realistic, std::string("realistic"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ParseSavedVariables, realistic, std::string("realistic"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LiteralTree, realistic, std::string("realistic"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TreeThenModel, realistic, std::string("realistic"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BareLua, large, std::string("large"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ParseSavedVariables, large, std::string("large"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LiteralTree, large, std::string("large"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TreeThenModel, large, std::string("large"))->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
