// The account load as a page view pays for it, against the reader alone on the
// same files, and the item list's first-use decode.
//
// Installations (generated, one file per account, distinct seeds):
//   realistic: 3 accounts of the generator's realistic size;
//   large: 10 accounts of 50 characters and 8,000 auction items with 30 days
//   of history (the largest file a Lua 5.1 chunk can hold).
// Benchmarks per installation:
//   Reader          ParseSavedVariables on each file, one after another;
//   ReaderParallel  the same files read in parallel, order kept;
//   LoadAccount     the whole pipeline with a database: read, merge, enrich,
//                   totals, cache write and gold snapshots.
// ItemDatabaseFirstLoad decodes the built-in list into a fresh database;
// heap_MB is the heap it keeps.
// Times are wall-clock; the CPU column is the whole process's (all threads).

#include <malloc.h>

#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "discovery/discovery.hpp"
#include "items/item_db.hpp"
#include "loading/account_loader.hpp"
#include "model/account_json.hpp"
#include "bench_support.hpp"
#include "savedvars/reader.hpp"
#include "store/database.hpp"

namespace {

using velmora::bench::Installation;
using velmora::bench::installation;

void finish(benchmark::State& state, const Installation& inst) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * inst.bytes));
    state.counters["files_MB"] = static_cast<double>(inst.bytes) / 1e6;
}

void BM_Reader(benchmark::State& state, const std::string& size) {
    const Installation& inst = installation(size);
    for (auto _ : state) {
        for (const auto& file : inst.files) {
            auto account = velmora::savedvars::ParseSavedVariables(file);
            if (!account) {
                state.SkipWithError(account.error().message().c_str());
                return;
            }
            benchmark::DoNotOptimize(account);
        }
    }
    finish(state, inst);
}

void BM_ReaderParallel(benchmark::State& state, const std::string& size) {
    const Installation& inst = installation(size);
    for (auto _ : state) {
        auto accounts = velmora::discovery::readDataFiles(inst.files);
        benchmark::DoNotOptimize(accounts);
    }
    finish(state, inst);
}

std::unique_ptr<velmora::store::Database> openDatabase(const std::string& size) {
    velmora::store::Options options;
    options.configHome = velmora::bench::scratchFolder() / size / "config";
    auto db = velmora::store::Database::New(options);
    if (!db) return nullptr;
    return std::move(*db);
}

void BM_LoadAccount(benchmark::State& state, const std::string& size) {
    const Installation& inst = installation(size);
    auto db = openDatabase(size);
    if (!db) {
        state.SkipWithError("cannot open the database");
        return;
    }
    velmora::items::builtIn().Init();  // first use is measured on its own below
    velmora::loading::LoadSources sources{inst.path.string(), db.get(), nullptr};
    size_t jsonBytes = 0;
    for (auto _ : state) {
        auto account = velmora::loading::loadAccountData(sources);
        if (!account) {
            state.SkipWithError(account.error().message().c_str());
            return;
        }
        benchmark::DoNotOptimize(account);
    }
    jsonBytes = db->GetCachedAccountData()->DataJSON.size();
    finish(state, inst);
    state.counters["cache_MB"] = static_cast<double>(jsonBytes) / 1e6;
}

// The parts the pipeline adds to reading, for the large installation's model.
void BM_EncodeModel(benchmark::State& state, const std::string& size) {
    const Installation& inst = installation(size);
    auto account = velmora::loading::loadAccountData({inst.path.string(), nullptr, nullptr});
    for (auto _ : state) benchmark::DoNotOptimize(velmora::model::toJson(*account));
}

void BM_CacheWrite(benchmark::State& state, const std::string& size) {
    const Installation& inst = installation(size);
    auto db = openDatabase(size + "-cache");
    auto account = velmora::loading::loadAccountData({inst.path.string(), nullptr, nullptr});
    const std::string json = velmora::model::toJson(*account);
    for (auto _ : state) {
        if (!db->CacheAccountData(&*account, json) || !db->RecordGoldSnapshot(*account)) {
            state.SkipWithError("store failed");
            return;
        }
    }
}

void BM_ItemDatabaseFirstLoad(benchmark::State& state) {
    double heapMB = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const auto before = mallinfo2().uordblks;
        auto db = std::make_unique<velmora::items::ItemDatabase>(velmora::items::builtInText());
        db->Init();
        heapMB = static_cast<double>(mallinfo2().uordblks - before) / 1e6;
        benchmark::DoNotOptimize(db->size());
        state.PauseTiming();
        db.reset();
        state.ResumeTiming();
    }
    state.counters["heap_MB"] = heapMB;
    state.counters["items"] = static_cast<double>(velmora::items::builtIn().size());
}

}  // namespace

BENCHMARK(BM_ItemDatabaseFirstLoad)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(BM_Reader, realistic, std::string("realistic"))->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(BM_ReaderParallel, realistic, std::string("realistic"))->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(BM_LoadAccount, realistic, std::string("realistic"))->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(BM_EncodeModel, realistic, std::string("realistic"))->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(BM_CacheWrite, realistic, std::string("realistic"))->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(BM_Reader, large, std::string("large"))->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(BM_ReaderParallel, large, std::string("large"))->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(BM_LoadAccount, large, std::string("large"))->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(BM_EncodeModel, large, std::string("large"))->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(BM_CacheWrite, large, std::string("large"))->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

BENCHMARK_MAIN();
