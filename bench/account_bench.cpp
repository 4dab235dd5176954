// The account as the page asks for it, on the large generated installation
// ("one_large": 10 accounts, the last one 50 characters and a 40,000-item
// scan with 30 days of history, 47 MB), side by side with reading the files
// alone.
//
//   Reader/sequential        ParseSavedVariables on each file, one after another;
//   Reader/parallel          the same files as the pipeline reads them (readDataFiles);
//   GetAccountData/changed   App::GetAccountData with a database, after the large
//                            file was rewritten with other data (untimed);
//   GetAccountData/touched   the same after its modification time alone moved;
//   GetAccountData/together  two calls started at once after a change, until both answer;
//   SharedAccountData/x      the same answer shared instead of copied (routes, analytics);
//   GetAccountData/unchanged the same call with nothing changed;
//   Route/x/changed          GET /api/x from a keep-alive loopback client after a
//                            change, answer read whole;
//   Route/x/unchanged        the same with nothing changed;
//   Part/x                   one step a change adds to reading (copying the
//                            model, comparing it, encoding it, writing the cache).
// Times are wall-clock; the CPU column is the whole process's (all threads,
// the server's included), the figure to compare on a loaded machine.
// A change alternates between two generated versions of the large file, so
// every "changed" iteration gives a new account (the cache is written); the
// call follows the watcher's report, as the page's does.
// Peak resident memory of the developer server during /api/account-data is
// measured from outside by account_data_rss.sh.

#include <sys/stat.h>
#include <utime.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>
#include <httplib.h>

#include "app/app.hpp"
#include "bench_support.hpp"
#include "devserver/dev_server.hpp"
#include "discovery/discovery.hpp"
#include "items/item_db.hpp"
#include "loading/account_loader.hpp"
#include "model/account_json.hpp"
#include "savedvars/reader.hpp"
#include "savedvars_generator.hpp"
#include "store/database.hpp"

namespace {

using velmora::bench::Installation;
using velmora::bench::Written;

const Installation& installation() { return velmora::bench::installation("one_large", Written::Now); }

// Two versions of the large account's file; each change writes the other.
class Changes {
public:
    Changes() {
        const auto& inst = installation();
        file_ = inst.files.back();
        for (uint64_t seed : {1001, 1002}) {
            auto options = velmora::tools::GeneratorOptions::large();
            options.seed = seed;
            options.writtenAt = static_cast<int64_t>(std::time(nullptr)) - 600;
            versions_.push_back(velmora::tools::generateSavedVariables(options));
        }
    }
    void change() {
        velmora::bench::writeFile(file_, versions_[next_++ % 2]);
        unsettled_ = true;
    }
    // A later modification time, same contents.
    void touch() {
        struct stat st{};
        if (::stat(file_.c_str(), &st) != 0) return;
        utimbuf times{st.st_atime, st.st_mtime + 1};
        ::utime(file_.c_str(), &times);
        unsettled_ = true;
    }
    // The watcher reports a change after its poll and delay; waiting for
    // that keeps its late report out of the "unchanged" figures.
    void settle() {
        if (!unsettled_) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(4500));
        unsettled_ = false;
    }

private:
    std::filesystem::path file_;
    std::vector<std::string> versions_;
    size_t next_ = 0;
    bool unsettled_ = false;
};

Changes& changes() {
    static Changes c;
    return c;
}

// An App with its database on the installation, served on a loopback port.
class Served {
public:
    Served() : app_(configUnder(velmora::bench::scratchFolder() / "account")) {
        const Installation& inst = installation();
        setenv("XDG_CONFIG_HOME", (velmora::bench::scratchFolder() / "account" / "config").c_str(), 1);
        velmora::items::builtIn().Init();
        app_.buildServices();
        ok_ = app_.core().db() != nullptr && app_.account().SetWoWPath(inst.path.string()).has_value();
        server_ = std::make_unique<velmora::devserver::DevServer>(app_, velmora::devserver::appRoutes());
        auto port = server_->bind({"127.0.0.1", 0});
        port_ = port ? *port : -1;
        serving_ = std::thread([this] { (void)server_->serve(); });
    }
    ~Served() {
        server_->stop();
        serving_.join();
        app_.shutdown();
    }
    bool ok() const { return ok_ && port_ > 0; }
    int port() const { return port_; }
    velmora::App& app() { return app_; }

private:
    static velmora::AppConfig configUnder(const std::filesystem::path& root) {
        auto config = velmora::AppConfig::fromEnvironment("http://127.0.0.1:9");
        config.configHome = root / "config";
        return config;
    }

    velmora::App app_;
    bool ok_ = false;
    std::unique_ptr<velmora::devserver::DevServer> server_;
    int port_ = -1;
    std::thread serving_;
};

Served& served() {
    static Served s;
    return s;
}

void BM_ReaderSequential(benchmark::State& state) {
    const Installation& inst = installation();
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
    state.counters["files_MB"] = static_cast<double>(inst.bytes) / 1e6;
}

void BM_ReaderParallel(benchmark::State& state) {
    const Installation& inst = installation();
    for (auto _ : state) {
        auto accounts = velmora::discovery::readDataFiles(inst.files);
        benchmark::DoNotOptimize(accounts);
    }
    state.counters["files_MB"] = static_cast<double>(inst.bytes) / 1e6;
}

enum class Before { Change, Touch, Nothing };

void settleFor(Before before) {
    if (before == Before::Nothing) changes().settle();
}

void prepare(benchmark::State& state, Before before) {
    if (before == Before::Nothing) return;
    state.PauseTiming();
    // The previous change's cache write ends long before the game writes
    // again; reading the cached copy waits for it.
    velmora::App& app = served().app();
    (void)app.account().loadFromCache();
    while (app.core().dataUpdated().tryTake()) {
    }
    if (before == Before::Change) {
        changes().change();
    } else {
        changes().touch();
    }
    // The page asks when the watcher says so ("data-updated").
    if (!app.core().dataUpdated().waitFor(std::chrono::seconds(10))) {
        state.SkipWithError("the watcher saw no change");
    }
    state.ResumeTiming();
}

void BM_GetAccountData(benchmark::State& state, Before before) {
    Served& server = served();
    if (!server.ok()) {
        state.SkipWithError("the app could not be set up");
        return;
    }
    settleFor(before);
    (void)server.app().account().GetAccountData();
    for (auto _ : state) {
        prepare(state, before);
        auto account = server.app().account().GetAccountData();
        if (!account) {
            state.SkipWithError(account.error().message().c_str());
            return;
        }
        benchmark::DoNotOptimize(account);
    }
}

// The same answer shared instead of copied, as the routes and analytics take it.
void BM_SharedAccountData(benchmark::State& state, Before before) {
    Served& server = served();
    if (!server.ok()) {
        state.SkipWithError("the app could not be set up");
        return;
    }
    settleFor(before);
    (void)server.app().account().sharedAccountData();
    for (auto _ : state) {
        prepare(state, before);
        auto account = server.app().account().sharedAccountData();
        if (!account) {
            state.SkipWithError(account.error().message().c_str());
            return;
        }
        benchmark::DoNotOptimize(account);
    }
}

void BM_GetAccountDataTogether(benchmark::State& state) {
    Served& server = served();
    if (!server.ok()) {
        state.SkipWithError("the app could not be set up");
        return;
    }
    for (auto _ : state) {
        prepare(state, Before::Change);
        std::thread other([&] { benchmark::DoNotOptimize(server.app().account().GetAccountData()); });
        benchmark::DoNotOptimize(server.app().account().GetAccountData());
        other.join();
    }
}

void BM_Route(benchmark::State& state, const std::string& path, Before before) {
    Served& server = served();
    if (!server.ok()) {
        state.SkipWithError("the server could not be set up");
        return;
    }
    httplib::Client client("127.0.0.1", server.port());
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    client.set_read_timeout(300);
    size_t answerBytes = 0;
    settleFor(before);
    (void)client.Get(path);
    for (auto _ : state) {
        prepare(state, before);
        auto res = client.Get(path);
        if (!res || res->status != 200) {
            state.SkipWithError(res ? res->body.c_str() : "request failed");
            return;
        }
        answerBytes = res->body.size();
    }
    state.counters["answer_KB"] = static_cast<double>(answerBytes) / 1e3;
}

// The largest legitimate file that only the interpreter reads: the large
// account with its items built by functions, through ParseSavedVariables
// with the default limits (its time budget included).
void BM_SandboxLargestNonLiteral(benchmark::State& state, int items) {
    auto options = velmora::tools::GeneratorOptions::large();
    options.auctionItems = items;
    const std::string text =
        velmora::bench::nonLiteral(velmora::tools::generateSavedVariables(options), 4000);
    const auto file =
        velmora::bench::scratchFolder() / "non-literal" / std::to_string(items) / "VelmoraCompanion.lua";
    velmora::bench::writeFile(file, text);
    for (auto _ : state) {
        auto account = velmora::savedvars::ParseSavedVariables(file);
        if (!account) {
            state.SkipWithError(account.error().message().c_str());
            return;
        }
        if (account->AHPrices->Items.size() != static_cast<size_t>(items)) state.SkipWithError("items lost");
        benchmark::DoNotOptimize(account);
    }
    state.counters["file_MB"] = static_cast<double>(text.size()) / 1e6;
}

// A file of `count` characters with a name, a level and money only.
std::string manyCharacters(int count) {
    std::string text = "VelmoraDB = {\n\t[\"characters\"] = {\n";
    for (int i = 0; i < count; ++i) {
        const std::string name = "Char" + std::to_string(i);
        text += "\t\t[\"" + name + "-Realm\"] = {\n\t\t\t[\"name\"] = \"" + name +
                "\",\n\t\t\t[\"realm\"] = \"Realm\",\n\t\t\t[\"level\"] = 70,\n\t\t\t[\"money\"] = " +
                std::to_string(1000 + i) + ",\n\t\t},\n";
    }
    text += "\t},\n\t[\"lastSync\"] = 1718000000,\n}\n";
    return text;
}

// The pipeline with a fresh database on a file of many characters: every
// character gets its first gold snapshot.
void BM_ManyCharacters(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const auto folder = velmora::bench::scratchFolder() / ("many-" + std::to_string(count));
    const auto wow = folder / "World of Warcraft" / "_anniversary_";
    velmora::bench::writeFile(wow / "WTF" / "Account" / "A" / "SavedVariables" / "VelmoraCompanion.lua",
                              manyCharacters(count));
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        velmora::store::Options options;
        options.configHome = folder / ("config-" + std::to_string(round++));
        auto db = velmora::store::Database::New(options);
        state.ResumeTiming();
        if (!db) {
            state.SkipWithError("cannot open the database");
            return;
        }
        auto account = velmora::loading::loadAccountData({wow.string(), db->get(), nullptr});
        if (!account || account->Characters.size() != static_cast<size_t>(count)) {
            state.SkipWithError("the characters did not load");
            return;
        }
        state.PauseTiming();
        account = {};
        db->reset();
        state.ResumeTiming();
    }
}

// The steps a change adds to reading, on the large installation's model.
enum class Part { Copy, Compare, Encode, CacheWrite };

void BM_Part(benchmark::State& state, Part part) {
    const Installation& inst = installation();
    auto account = velmora::loading::loadAccountData({inst.path.string(), nullptr, nullptr});
    if (!account) {
        state.SkipWithError(account.error().message().c_str());
        return;
    }
    const velmora::model::AccountData other = *account;
    velmora::store::Options options;
    options.configHome = velmora::bench::scratchFolder() / "parts";
    auto db = velmora::store::Database::New(options);
    const std::string json = velmora::model::toJson(*account);
    for (auto _ : state) {
        switch (part) {
            case Part::Copy: benchmark::DoNotOptimize(velmora::model::AccountData(*account)); break;
            case Part::Compare: benchmark::DoNotOptimize(*account == other); break;
            case Part::Encode: benchmark::DoNotOptimize(velmora::model::toJson(*account)); break;
            case Part::CacheWrite:  // an account with gold is always written
                if (!(*db)->CacheAccountData(&*account, json)) state.SkipWithError("cache write failed");
                break;
        }
    }
    state.counters["json_MB"] = static_cast<double>(json.size()) / 1e6;
}

constexpr auto ms = benchmark::kMillisecond;

}  // namespace

BENCHMARK(BM_ReaderSequential)->Name("Reader/sequential")->Unit(ms)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ReaderParallel)->Name("Reader/parallel")->Unit(ms)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(BM_Part, copy, Part::Copy)->Name("Part/copy")->Unit(ms)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(BM_Part, compare, Part::Compare)->Name("Part/compare")->Unit(ms)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(BM_Part, encode, Part::Encode)->Name("Part/encode")->Unit(ms)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(BM_Part, cache_write, Part::CacheWrite)
    ->Name("Part/cache-write")->Unit(ms)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(BM_GetAccountData, changed, Before::Change)->Name("GetAccountData/changed")->Unit(ms)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(BM_GetAccountData, touched, Before::Touch)->Name("GetAccountData/touched")->Unit(ms)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(BM_SharedAccountData, changed, Before::Change)
    ->Name("SharedAccountData/changed")->Unit(ms)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(BM_SharedAccountData, unchanged, Before::Nothing)
    ->Name("SharedAccountData/unchanged")->Unit(ms)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_GetAccountDataTogether)->Name("GetAccountData/together")->Unit(ms)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(BM_GetAccountData, unchanged, Before::Nothing)
    ->Name("GetAccountData/unchanged")->Unit(ms)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(BM_Route, account_data_changed, std::string("/api/account-data"), Before::Change)
    ->Name("Route/account-data/changed")->Unit(ms)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(BM_Route, account_data, std::string("/api/account-data"), Before::Nothing)
    ->Name("Route/account-data/unchanged")->Unit(ms)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(BM_Route, inventory_valuation, std::string("/api/inventory-valuation"), Before::Nothing)
    ->Name("Route/inventory-valuation/unchanged")->Unit(ms)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(BM_Route, market_trends, std::string("/api/market-trends"), Before::Nothing)
    ->Name("Route/market-trends/unchanged")->Unit(ms)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(BM_Route, scan_history, std::string("/api/scan-history"), Before::Nothing)
    ->Name("Route/scan-history/unchanged")->Unit(ms)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(BM_Route, scan_history_detail, std::string("/api/scan-history-detail?date=2020-01-01"),
                  Before::Nothing)
    ->Name("Route/scan-history-detail/unchanged")->Unit(ms)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(BM_Route, search_inventory, std::string("/api/search-inventory?q=ore"), Before::Nothing)
    ->Name("Route/search-inventory/unchanged")->Unit(ms)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(BM_Route, gold_history, std::string("/api/gold-history"), Before::Nothing)
    ->Name("Route/gold-history/unchanged")->Unit(ms)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ManyCharacters)->Name("LoadWithSnapshots/characters")->Arg(5000)->Arg(10000)->Arg(20000)
    ->Unit(ms)->MeasureProcessCPUTime()->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_SandboxLargestNonLiteral, 8000, 8000)
    ->Name("Sandbox/non-literal/8000-items")->Unit(ms)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(BM_SandboxLargestNonLiteral, 40000, 40000)
    ->Name("Sandbox/non-literal/40000-items")->Unit(ms)->MeasureProcessCPUTime()->UseRealTime();

BENCHMARK_MAIN();
