// ParseSavedVariables on generated files of three sizes, beside the floor:
// reading, compiling and running the same text in the same sandboxed
// interpreter without converting the table.
//
// Counters: bytes_per_second (MB/s of file text), peak_rss_MB (growth of the
// resident set while one call runs in a forked child), lua_peak_MB (the
// interpreter's own peak), free_ms (CPU time of destroying the returned model,
// which the timing leaves out).

#include <ctime>
#include <functional>
#include <string>

#include <benchmark/benchmark.h>

#include "savedvars/convert.hpp"
#include "savedvars/lua_evaluation.hpp"
#include "savedvars/file_text.hpp"
#include "savedvars/reader.hpp"
#include "bench_support.hpp"

namespace {

using velmora::savedvars::LuaEvaluation;
using velmora::savedvars::ReaderLimits;

using velmora::bench::peakGrowthMB;
using velmora::bench::Sample;
using velmora::bench::sample;

// Counts CPU time of the calling thread only, so waiting and work on other threads are left out.
// The value has no useful origin; only the difference of two readings on the same thread means
// something.
double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Call this after the timing loop, when iterations() holds the full count; the byte total is that
// count times the size of one file.
void finish(benchmark::State& state, const Sample& s) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.bytes));
    state.counters["file_MB"] = static_cast<double>(s.bytes) / 1e6;
}

void BM_Floor(benchmark::State& state, const std::string& size) {
    const Sample& s = sample(size);
    const ReaderLimits limits;
    uint64_t luaPeak = 0;
    std::string error;
    // The text and the evaluation are locals of the lambda, so releasing them is part of the timed
    // work here, unlike the model in parseBenchmark. Failures are left in `error`, since the
    // lambda returns nothing.
    auto once = [&] {
        auto text = velmora::savedvars::readFileText(s.path, limits.maxFileBytes);
        if (!text) {
            error = text.error().message();
            return;
        }
        auto evaluation = LuaEvaluation::run(text->view(), "VelmoraCompanion.lua", limits);
        if (!evaluation) {
            error = evaluation.error().message();
            return;
        }
        luaPeak = evaluation->peakMemory();
    };
    // An untimed run first, so that a file that cannot be read or evaluated skips the benchmark
    // before the loop starts.
    once();
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    // This call happens in a forked child, so what it writes to luaPeak stays there; the reported
    // figure comes from the runs in this process.
    const double peak = peakGrowthMB(once);
    for (auto _ : state) once();
    finish(state, s);
    state.counters["lua_peak_MB"] = static_cast<double>(luaPeak) / 1e6;
    state.counters["peak_rss_MB"] = peak;
}

// `parse` takes the path and returns a result that tests false on failure, carries
// error().message() and can be reset with {}. Both parse variants share this routine, so their
// timings leave out the same work.
template <typename Parse>
void parseBenchmark(benchmark::State& state, const std::string& size, Parse parse) {
    const Sample& s = sample(size);
    auto first = parse(s.path);
    if (!first) {
        state.SkipWithError(first.error().message().c_str());
        return;
    }
    // Frees the first model before the memory peak is taken, so that it is not held while the
    // child builds its own.
    first = {};
    const double peak = peakGrowthMB([&] { (void)parse(s.path); });
    double freeSeconds = 0;
    for (auto _ : state) {
        auto account = parse(s.path);
        benchmark::DoNotOptimize(account);
        state.PauseTiming();
        const double start = threadCpuSeconds();
        // Resetting here destroys the model while the timer is paused; left to the end of the loop
        // body, the destruction would be timed as parsing.
        account = {};
        freeSeconds += threadCpuSeconds() - start;
        state.ResumeTiming();
    }
    finish(state, s);
    state.counters["peak_rss_MB"] = peak;
    // Averages over the iterations: 0.5 s of freeing in 100 iterations is reported as 5 ms.
    state.counters["free_ms"] = freeSeconds * 1000 / static_cast<double>(state.iterations());
}

void BM_Parse(benchmark::State& state, const std::string& size) {
    parseBenchmark(state, size, [](const std::string& path) { return velmora::savedvars::ParseSavedVariables(path); });
}

// The same through the value tree (the form other readers produce).
void BM_ParseViaTree(benchmark::State& state, const std::string& size) {
    // The return type is spelled out because the error returns and the final return have different
    // types, which a lambda cannot deduce.
    parseBenchmark(state, size, [](const std::string& path) -> velmora::Result<velmora::model::AccountData> {
        const ReaderLimits limits;
        auto text = velmora::savedvars::readFileText(path, limits.maxFileBytes);
        if (!text) return std::unexpected(text.error());
        auto evaluation = LuaEvaluation::run(text->view(), "VelmoraCompanion.lua", limits);
        if (!evaluation) return std::unexpected(evaluation.error());
        // The text, the evaluation and this tree all stay in scope until the conversion returns,
        // so the peak can include them together with the model.
        auto document = evaluation->global("VelmoraDB");
        if (!document) return std::unexpected(document.error());
        return velmora::savedvars::convertVelmoraDB(document->root);
    });
}

}  // namespace

// The name after the function only labels the row; the string is what reaches sample(), so the two
// have to be changed together. Floor and parse rows of one size are kept adjacent for comparison.
BENCHMARK_CAPTURE(BM_Floor, small, std::string("small"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Parse, small, std::string("small"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Floor, realistic, std::string("realistic"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Parse, realistic, std::string("realistic"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ParseViaTree, realistic, std::string("realistic"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Floor, largest_loadable, std::string("largest_loadable"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Parse, largest_loadable, std::string("largest_loadable"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ParseViaTree, largest_loadable, std::string("largest_loadable"))->Unit(benchmark::kMillisecond);
// This size, like the small one, has no row for the tree variant.
BENCHMARK_CAPTURE(BM_Floor, large, std::string("large"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Parse, large, std::string("large"))->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
