// Latency of the developer server's account routes, each of which loads the
// whole account again, beside the reader alone on the same files.
//
// Installation: as in bench_ingestion's "large" one (10 accounts of 50
// characters and 8,000 auction items with 30 days of history), and the
// "realistic" one (3 accounts of the generator's realistic size), but written
// "now" so that the market trends have prices inside their window.
// Benchmarks per installation:
//   Reader   ParseSavedVariables on each file, one after another;
//   Route/x  GET /api/x from a keep-alive loopback client, answer read whole.
// Health is the server's own floor for one request on one connection; requests
// per second from another process are measured with wrk against
// `velmora --dev-server` (see the report).

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>
#include <httplib.h>

#include "app/app.hpp"
#include "devserver/dev_server.hpp"
#include "items/item_db.hpp"
#include "bench_support.hpp"
#include "savedvars/reader.hpp"

namespace {

using velmora::bench::Installation;
using velmora::bench::Written;

// An App with its database on the installation, served on a loopback port.
class Served {
public:
    explicit Served(const std::string& size) : app_(configUnder(velmora::bench::scratchFolder() / size)) {
        const Installation& inst = velmora::bench::installation(size, Written::Now);
        setenv("XDG_CONFIG_HOME", (velmora::bench::scratchFolder() / size / "config").c_str(), 1);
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

Served& served(const std::string& size) {
    static std::map<std::string, std::unique_ptr<Served>> servers;
    auto& slot = servers[size];
    if (!slot) slot = std::make_unique<Served>(size);
    return *slot;
}

void BM_Reader(benchmark::State& state, const std::string& size) {
    const Installation& inst = velmora::bench::installation(size, Written::Now);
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

void BM_Route(benchmark::State& state, const std::string& size, const std::string& path) {
    Served& server = served(size);
    if (!server.ok()) {
        state.SkipWithError("the server could not be set up");
        return;
    }
    httplib::Client client("127.0.0.1", server.port());
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    client.set_read_timeout(300);
    size_t answerBytes = 0;
    for (auto _ : state) {
        auto res = client.Get(path);
        if (!res || res->status != 200) {
            state.SkipWithError(res ? res->body.c_str() : "request failed");
            return;
        }
        answerBytes = res->body.size();
    }
    state.counters["answer_KB"] = static_cast<double>(answerBytes) / 1e3;
}

}  // namespace

BENCHMARK_CAPTURE(BM_Route, health, std::string("realistic"), std::string("/api/health"))
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Reader, realistic, std::string("realistic"))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Route, realistic_account_data, std::string("realistic"), std::string("/api/account-data"))
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Route, realistic_inventory_valuation, std::string("realistic"),
                  std::string("/api/inventory-valuation"))
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Route, realistic_market_trends, std::string("realistic"), std::string("/api/market-trends"))
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Route, realistic_scan_history, std::string("realistic"), std::string("/api/scan-history"))
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Reader, large, std::string("large"))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Route, large_account_data, std::string("large"), std::string("/api/account-data"))
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Route, large_inventory_valuation, std::string("large"), std::string("/api/inventory-valuation"))
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Route, large_market_trends, std::string("large"), std::string("/api/market-trends"))
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Route, large_scan_history, std::string("large"), std::string("/api/scan-history"))
    ->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
