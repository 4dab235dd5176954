// ParseSavedVariables (which reads the game's literal form without Lua)
// against bare Lua 5.1 evaluation of the same text: a fresh interpreter with
// its standard libraries that only loads and runs the chunk, as `lua5.1 file`
// does. Both read the file from disk in each iteration.
//
// Counters: file_MB, peak_rss_MB (growth of the resident set while one call
// runs in a forked child) and peak_per_file (that growth over the file size).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <lua.hpp>
#include <string>

#include "bench_support.hpp"
#include "savedvars/convert.hpp"
#include "savedvars/file_text.hpp"
#include "savedvars/literal_reader.hpp"
#include "savedvars/reader.hpp"

namespace {

using velmora::bench::peakGrowthMB;
using velmora::bench::Sample;
using velmora::bench::sample;

velmora::savedvars::FileText readText(const Sample& s) {
    auto text = velmora::savedvars::readFileText(s.path, uint64_t{1} << 30);
    if (!text) {
        std::fprintf(stderr, "%s\n", text.error().message().c_str());
        std::abort();
    }
    return std::move(*text);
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
        if (luaL_loadbuffer(L, text.view().data(), text.view().size(), "=VelmoraCompanion.lua") != 0 ||
            lua_pcall(L, 0, 0, 0) != 0) {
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
