// The local database under the loads the loading pipeline puts on it.
//
// BM_RecordGoldSnapshot: one call per simulated load of a 50-character
//   account, loads a minute apart (so every fifth call records all characters),
//   on an empty file and on a file holding a year of history.
// BM_CacheAccountData / BM_GetCachedAccountData: the large generated account
//   (50 characters with full inventories, 40,000 auction items with 30 days of
//   history) as JSON.
// BM_GetGoldHistory: a year of snapshots (a load a minute, eight hours a day).
// BM_FileGrowth: bytes the file grows by per 1,000 loads (cache + snapshots).
//
// Commits are durable (fsync), as in the program; times depend on the disk.

#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "core/clock.hpp"
#include "model/account.hpp"
#include "model/account_json.hpp"
#include "platform/secret_store.hpp"
#include "savedvars/reader.hpp"
#include "savedvars_generator.hpp"
#include "store/database.hpp"

namespace {

using velmora::ManualClock;
using velmora::store::CharacterGold;
using velmora::store::Database;

constexpr int kCharacters = 50;
constexpr int64_t kStart = 1'700'000'000;
constexpr int64_t kMinute = 60;
constexpr int kLoadsPerDay = 8 * 60;

const std::filesystem::path& scratch() {
    static std::filesystem::path folder = [] {
        char pattern[] = "/tmp/velmora-store-bench-XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        std::atexit([] { std::filesystem::remove_all(scratch()); });
        return std::filesystem::path(pattern);
    }();
    return folder;
}

struct Store {
    explicit Store(const std::string& name) : folder(scratch() / name) {
        std::filesystem::remove_all(folder);
        auto opened = Database::New({.configHome = folder,
                                     .protector = velmora::platform::keyFileProtector(folder / "secret.key"),
                                     .clock = &clock});
        if (!opened) throw std::runtime_error(opened.error().message());
        db = std::move(*opened);
    }
    std::filesystem::path file() const { return folder / "velmora" / "velmora.db"; }

    std::filesystem::path folder;
    ManualClock clock{kStart};
    std::unique_ptr<Database> db;
};

std::vector<std::string> characterKeys() {
    std::vector<std::string> keys;
    for (int i = 0; i < kCharacters; ++i) keys.push_back(fmt::format("Character{:02}-Gehennas", i));
    return keys;
}

std::vector<CharacterGold> goldOf(const std::vector<std::string>& keys, int64_t load) {
    std::vector<CharacterGold> gold;
    for (size_t i = 0; i < keys.size(); ++i) gold.push_back({keys[i], 1'000'000 + load * 7 + int64_t(i)});
    return gold;
}

// A year of history written straight into the file in one transaction: one
// `_total_` row a load, every character every five minutes, eight hours a day.
// Returns the instant after the last load.
int64_t fillYear(const std::filesystem::path& file, const std::vector<std::string>& keys) {
    sqlite3* raw = nullptr;
    sqlite3_open(file.c_str(), &raw);
    sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(raw, "INSERT INTO gold_snapshots (timestamp, character, gold) VALUES (?1, ?2, ?3)", -1,
                       &insert, nullptr);
    auto add = [&](int64_t at, const std::string& character, int64_t gold) {
        sqlite3_bind_int64(insert, 1, at);
        sqlite3_bind_text(insert, 2, character.data(), int(character.size()), SQLITE_STATIC);
        sqlite3_bind_int64(insert, 3, gold);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    };
    const std::string total = "_total_";
    int64_t at = kStart;
    for (int day = 0; day < 365; ++day) {
        int64_t dayStart = kStart + int64_t(day) * 86'400;
        for (int load = 0; load < kLoadsPerDay; ++load) {
            at = dayStart + load * kMinute;
            add(at, total, 50'000'000 + load);
            if (load % 5 == 0) {
                for (const auto& key : keys) add(at, key, 1'000'000 + load);
            }
        }
    }
    sqlite3_finalize(insert);
    sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    return at + kMinute;
}

void BM_RecordGoldSnapshot(benchmark::State& state) {
    const bool withYear = state.range(0) != 0;
    Store store(withYear ? "record-year" : "record-empty");
    const auto keys = characterKeys();
    if (withYear) store.clock.set(fillYear(store.file(), keys));
    int64_t load = 0;
    for (auto _ : state) {
        auto gold = goldOf(keys, load++);
        if (!store.db->RecordGoldSnapshot(gold, 50'000'000)) state.SkipWithError("record failed");
        store.clock.advance(kMinute);
    }
    state.counters["characters"] = kCharacters;
}
BENCHMARK(BM_RecordGoldSnapshot)->Arg(0)->Arg(1)->ArgName("year_of_history")->Unit(benchmark::kMicrosecond);

struct LargeAccount {
    velmora::model::AccountData account;
    std::string json;
};

const LargeAccount& largeAccount() {
    static LargeAccount large = [] {
        // A single Lua chunk holds at most about 8,000 such items; the rest of
        // the large scan is made by copying items under new IDs.
        auto options = velmora::tools::GeneratorOptions::large();
        const int wanted = options.auctionItems;
        options.auctionItems = 8000;
        auto path = scratch() / "large-VelmoraCompanion.lua";
        std::ofstream(path, std::ios::binary) << velmora::tools::generateSavedVariables(options);
        auto parsed = velmora::savedvars::ParseSavedVariables(path);
        if (!parsed) throw std::runtime_error(parsed.error().message());
        LargeAccount out{std::move(*parsed), {}};
        auto& items = out.account.AHPrices->Items;
        std::vector<velmora::model::AHItem> originals;
        for (const auto& [id, item] : items) originals.push_back(item);
        for (int64_t next = 900'000; static_cast<int>(items.size()) < wanted; ++next) {
            auto copy = originals[static_cast<size_t>(next) % originals.size()];
            copy.ItemID = next;
            items[next] = std::move(copy);
        }
        out.account.CalculateTotals();
        out.json = velmora::model::toJson(out.account);
        return out;
    }();
    return large;
}

void BM_CacheAccountData(benchmark::State& state) {
    const auto& large = largeAccount();
    Store store("cache");
    for (auto _ : state) {
        if (!store.db->CacheAccountData(&large.account, large.json)) state.SkipWithError("cache failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(large.json.size()));
    state.counters["json_MB"] = double(large.json.size()) / 1e6;
    state.counters["ah_items"] = double(large.account.AHPrices->Items.size());
}
BENCHMARK(BM_CacheAccountData)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_GetCachedAccountData(benchmark::State& state) {
    const auto& large = largeAccount();
    Store store("cache-read");
    if (!store.db->CacheAccountData(&large.account, large.json)) state.SkipWithError("cache failed");
    for (auto _ : state) {
        auto cached = store.db->GetCachedAccountData();
        if (!cached || cached->DataJSON.size() != large.json.size()) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(cached);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(large.json.size()));
}
BENCHMARK(BM_GetCachedAccountData)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_GetGoldHistory(benchmark::State& state) {
    static Store store("history");
    static const int64_t end = fillYear(store.file(), characterKeys());
    store.clock.set(end);
    const int days = static_cast<int>(state.range(0));
    size_t rows = 0;
    for (auto _ : state) {
        auto history = store.db->GetGoldHistory(days);
        if (!history) state.SkipWithError("history failed");
        rows = history->size();
        benchmark::DoNotOptimize(history);
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_GetGoldHistory)->Arg(7)->Arg(30)->Arg(365)->ArgName("days")->Unit(benchmark::kMillisecond);

uint64_t sizeOnDisk(const std::filesystem::path& file) {
    sqlite3* raw = nullptr;
    sqlite3_open(file.c_str(), &raw);
    sqlite3_exec(raw, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    std::error_code ec;
    auto wal = file;
    wal += "-wal";
    return std::filesystem::file_size(file) + (std::filesystem::exists(wal) ? std::filesystem::file_size(wal, ec) : 0);
}

// Growth per 1,000 loads of the 50-character account: the cache row is
// rewritten in place, the history grows. With the 32 MB cache only 100 loads
// are run (3 GB of writes) and the growth is scaled to 1,000.
void BM_FileGrowth(benchmark::State& state) {
    const bool largeCache = state.range(0) != 0;
    const std::string smallJson(20'000, 'x');
    const auto& json = largeCache ? largeAccount().json : smallJson;
    const auto keys = characterKeys();
    const int loads = largeCache ? 100 : 1000;
    double growth = 0;
    double fileMB = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Store store(largeCache ? "growth-large" : "growth-small");
        int64_t load = 0;
        auto oneLoad = [&] {
            store.db->CacheAccountData(velmora::store::AccountSummary{50'000'000, kCharacters, 40'000}, json);
            store.db->RecordGoldSnapshot(goldOf(keys, load++), 50'000'000);
            store.clock.advance(kMinute);
        };
        for (int i = 0; i < 10; ++i) oneLoad();  // past the first write's growth
        const auto before = sizeOnDisk(store.file());
        state.ResumeTiming();
        for (int i = 0; i < loads; ++i) oneLoad();
        state.PauseTiming();
        growth = (double(sizeOnDisk(store.file())) - double(before)) * 1000 / loads;
        fileMB = double(sizeOnDisk(store.file())) / 1e6;
        state.ResumeTiming();
    }
    state.counters["growth_KB_per_1000_loads"] = growth / 1024;
    state.counters["file_MB"] = fileMB;
    state.counters["loads"] = loads;
}
BENCHMARK(BM_FileGrowth)->Arg(0)->Arg(1)->ArgName("large_cache")->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
