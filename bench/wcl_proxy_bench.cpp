// Raid-log answers served from velmora-cloud's cache: the service in this
// process on a loopback port, a stand-in Warcraft Logs behind it, and several
// threads asking the program's raid-log paths over HTTP (a new connection per
// request, as the program's client makes them). Stops by itself.
//
//   ./bench_wcl_proxy [--clients 4] [--seconds 10] [--table-rows 25]

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "core/clock.hpp"
#include "net/http_client.hpp"
#include "running_service.hpp"
#include "wcl_fake.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The paths the Raid Advisor reads for one character and one of its kills.
const std::vector<std::string> kPaths{
    "/api/wcl/health",
    "/api/wcl/zones?expansionId=1001",
    "/api/wcl/character/eu/pyrewood-village/Arthas",
    "/api/wcl/character/eu/pyrewood-village/Arthas/parses?metric=dps",
    "/api/wcl/character/eu/pyrewood-village/Arthas/encounter/652?metric=dps",
    "/api/wcl/report/abcDEF12",
    "/api/wcl/report/abcDEF12/fight/7/summary?playerName=Arthas",
    "/api/wcl/report/abcDEF12/fight/7/table?dataType=DamageDone",
    "/api/wcl/rankings/encounter/652?metric=dps&page=1",
};

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())))];
}

double get(const std::string& url, size_t* bytes = nullptr) {
    velmora::net::Request request;
    request.url = url;
    request.timeout = 10s;
    const auto began = Clock::now();
    auto response = velmora::net::perform(request);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - began).count();
    if (!response || response->status != 200) {
        std::fprintf(stderr, "GET %s failed: %s\n", url.c_str(),
                     response ? fmt::format("status {}", response->status).c_str() : response.error().message().c_str());
        std::exit(1);
    }
    if (bytes) *bytes = response->body.size();
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    int clients = 4;
    int seconds = 10;
    int tableRows = 25;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--clients")) clients = std::max(1, std::atoi(argv[i + 1]));
        if (!std::strcmp(argv[i], "--seconds")) seconds = std::max(1, std::atoi(argv[i + 1]));
        if (!std::strcmp(argv[i], "--table-rows")) tableRows = std::max(1, std::atoi(argv[i + 1]));
    }

    velmora::testing::FakeWarcraftLogs fake;
    fake.tableRows = tableRows;
    const auto folder = std::filesystem::temp_directory_path() / fmt::format("wcl-bench-{}", getpid());
    std::filesystem::create_directories(folder);

    velmora::cloudservice::Config config;
    config.database = "sqlite:" + (folder / "cloud.db").string();
    config.threads = 16;
    config.wcl.clientID = velmora::testing::FakeWarcraftLogs::kClientID;
    config.wcl.clientSecret = velmora::testing::FakeWarcraftLogs::kClientSecret;
    config.wcl.apiURL = fake.apiURL();
    config.wcl.tokenURL = fake.tokenURL();
    auto running = velmora::testing::RunningService::start(config, velmora::SystemClock::instance());
    if (!running) {
        std::fprintf(stderr, "cannot start the service: %s\n", running.error().message().c_str());
        return 1;
    }
    const std::string base = (*running)->url();

    std::printf("%-72s %10s %10s\n", "path", "first ms", "bytes");
    for (const auto& path : kPaths) {
        size_t bytes = 0;
        const double first = get(base + path, &bytes);
        std::printf("%-72s %10.2f %10zu\n", path.c_str(), first, bytes);
    }
    const int asked = fake.queries();

    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::vector<double> latencies;
    std::vector<std::thread> threads;
    const auto began = Clock::now();
    for (int t = 0; t < clients; ++t) {
        threads.emplace_back([&, t] {
            std::vector<double> mine;
            for (size_t i = static_cast<size_t>(t); !stop.load(); ++i) mine.push_back(get(base + kPaths[i % kPaths.size()]));
            std::lock_guard lock(mutex);
            latencies.insert(latencies.end(), mine.begin(), mine.end());
        });
    }
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    stop = true;
    for (auto& thread : threads) thread.join();
    const double elapsed = std::chrono::duration<double>(Clock::now() - began).count();

    std::printf("\nfrom the cache: %zu answers in %.1f s from %d clients: %.0f per second, p50 %.2f ms, "
                "p99 %.2f ms; Warcraft Logs asked %d more times\n",
                latencies.size(), elapsed, clients, static_cast<double>(latencies.size()) / elapsed,
                percentile(latencies, 0.5), percentile(latencies, 0.99), fake.queries() - asked);
    running->reset();
    std::filesystem::remove_all(folder);
    return 0;
}
