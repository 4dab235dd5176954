// Load figures of velmora-cloud: the real program on a loopback port, driven
// by the program's own cloud client from several threads, on SQLite and on
// PostgreSQL (a throw-away cluster with durable settings). Stops by itself.
//
//   ./bench_cloudservice [--backend sqlite|postgresql|both] [--contributors 200]
//                        [--items 20000] [--per-sync 2000] [--clients 8] [--seconds 20]

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "cloud/client.hpp"
#include "cloud/device_id.hpp"
#include "net/http_client.hpp"
#include "pg_cluster.hpp"

namespace {

using namespace std::chrono_literals;
using velmora::cloud::Client;
using Clock = std::chrono::steady_clock;

// With these defaults the contributors' windows start 100 items apart and span 2000, so each item
// is reported by 20 contributors. The seconds apply to the sustained phase alone.
struct Options {
    std::string backend = "both";
    int contributors = 200;
    int items = 20000;
    int perSync = 2000;
    int clients = 8;
    int seconds = 20;
};

// Both values stay 0 when the process's status cannot be read.
struct Memory {
    long rssKiB = 0;
    long peakKiB = 0;
};

// Reads word by word: a matching label is followed by its number, and the unit after it is passed
// over as just another word.
Memory memoryOf(pid_t pid) {
    Memory m;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") status >> m.rssKiB;
        if (key == "VmHWM:") status >> m.peakKiB;
    }
    return m;
}

// Takes its own copy to sort, so the caller's order is kept. The index is p times the count,
// rounded down and capped at the last value: of five values, 0.5 picks the third and 1.0 the
// largest. No values give 0.
double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())))];
}

// A loopback port free now; the service binds it right after.
int freePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    // The port in the address is still zero, which asks the system to pick one; getsockname then
    // tells which. A failure returns 0.
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    close(fd);
    return port;
}

// Ties a velmora-cloud process to the object's lifetime: the constructor starts it and waits until
// it answers a health check, and the destructor stops it.
class Service {
public:
    Service(const std::string& database, const std::string& logFile) {
        port_ = freePort();
        pid_ = fork();
        if (pid_ == 0) {
            // Both output streams go to the log, so the service's messages do not mix with the
            // printed figures.
            const int fd = open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, STDERR_FILENO);
            dup2(fd, STDOUT_FILENO);
            const std::string listen = fmt::format("127.0.0.1:{}", port_);
            execl(VELMORA_CLOUD_BINARY, VELMORA_CLOUD_BINARY, "--listen", listen.c_str(), "--database",
                  database.c_str(), "--anonymous-syncs-per-hour", "0", "--device-signups-per-hour", "0",
                  "--threads", "16", static_cast<char*>(nullptr));
            // Reached only if the program could not be started. _exit leaves the parent's buffered
            // output alone, which a normal exit would print a second time.
            _exit(127);
        }
        // The pauses alone add up to 30 seconds, and a check that hangs can add up to its own
        // 2-second timeout each round. Giving up only prints a message; runBackend() then ends at
        // the first device sign-in that fails.
        for (int i = 0; i < 300; ++i) {
            if (Client(url(), 2s).HealthCheck()) return;
            std::this_thread::sleep_for(100ms);
        }
        std::fprintf(stderr, "velmora-cloud did not come up (see %s)\n", logFile.c_str());
    }
    ~Service() {
        kill(pid_, SIGTERM);
        int status = 0;
        // Waiting for the process to end lets the caller delete the database folder or stop the
        // cluster afterwards without the service still using it.
        waitpid(pid_, &status, 0);
    }
    std::string url() const { return fmt::format("http://127.0.0.1:{}", port_); }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

// The seed comes from contributor and round, so the same pair gives the same prices on every run
// and both backends get the same load.
velmora::cloud::PriceSyncRequest scanFor(int contributor, int round, const Options& o, int64_t now) {
    std::mt19937 random(static_cast<unsigned>(contributor * 7919 + round));
    velmora::cloud::PriceSyncRequest scan;
    scan.Realm = "Pyrewood Village";
    scan.Faction = "Alliance";
    scan.ScanTime = now;
    // Contributors see overlapping windows of the item range.
    const int start = (contributor * o.items / std::max(1, o.contributors)) % o.items;
    std::uniform_int_distribution<int> noise(-5, 5);
    for (int i = 0; i < o.perSync; ++i) {
        // IDs run from 1 to o.items and wrap round: with the defaults, contributor 199 starts at
        // 19901, reaches 20000 and goes on with 1. A perSync above items would repeat IDs within
        // one scan.
        const int item = (start + i) % o.items + 1;
        // The spread depends on the item: item 49 lies within 250 of 1049, while item 100 lies
        // within 5 of 1100.
        int64_t price = 1000 + item % 5000 + noise(random) * (1 + item % 50);
        // Of 200 contributors these are 0, 37, 74, 111, 148 and 185.
        if (contributor % 37 == 0) price *= 1000;  // a few poisoners
        scan.Items.push_back({.ItemID = item, .Name = fmt::format("Item {}", item), .Price = price});
    }
    return scan;
}

// Latencies are in milliseconds and seconds is the wall time of the whole run. Failed syncs are
// timed too, so syncs includes failures.
struct SyncFigures {
    int syncs = 0;
    int failures = 0;
    double seconds = 0;
    std::vector<double> latencies;
};

// Sends scans from o.clients threads in one of two modes: a positive totalSyncs stops after that
// many and ignores seconds, while 0 runs until the deadline. The devices must not be empty, since
// their count is a divisor.
SyncFigures syncLoad(const std::vector<std::shared_ptr<Client>>& devices, const Options& o, int totalSyncs,
                     int seconds) {
    SyncFigures f;
    std::atomic<int> next{0};
    std::atomic<int> failures{0};
    std::mutex mutex;
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::seconds(seconds);
    const int64_t now = std::time(nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < o.clients; ++t) {
        threads.emplace_back([&] {
            std::vector<double> mine;
            while (true) {
                // The shared counter gives each number to exactly one thread, so no sync is sent
                // twice or left out.
                const int n = next.fetch_add(1);
                if ((totalSyncs > 0 && n >= totalSyncs) || (totalSyncs == 0 && Clock::now() >= deadline))
                    break;
                // The number cycles through the devices and the quotient becomes the round: with
                // 200 devices, number 450 is contributor 50 in round 2.
                const int contributor = n % static_cast<int>(devices.size());
                const auto scan = scanFor(contributor, n / static_cast<int>(devices.size()), o, now);
                // The scan is built before the clock starts, so the latency covers the SyncPrices
                // call alone.
                const auto begin = Clock::now();
                if (!devices[contributor]->SyncPrices(scan)) ++failures;
                mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
            }
            // Each thread collects its own latencies and takes the lock once at its end, so the
            // threads do not wait for each other between syncs.
            std::lock_guard lock(mutex);
            f.latencies.insert(f.latencies.end(), mine.begin(), mine.end());
        });
    }
    for (auto& t : threads) t.join();
    // A sync begun just before the deadline still finishes, so rates use the time really elapsed
    // and not the time asked for.
    f.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    f.syncs = static_cast<int>(f.latencies.size());
    f.failures = failures.load();
    return f;
}

// Runs all phases against one service, and their order matters: memory at rest is read before any
// request for data, the fill gives the crowd answers a full market, and the sustained load comes
// last so that it does not disturb the earlier figures.
void runBackend(const std::string& key, const std::string& name, const std::string& database,
                const Options& o) {
    const std::string log = fmt::format("/tmp/bench-cloudservice-{}.log", key);
    Service service(database, log);
    std::this_thread::sleep_for(500ms);
    const Memory rest = memoryOf(service.pid());

    std::vector<std::shared_ptr<Client>> devices;
    for (int i = 0; i < o.contributors; ++i) {
        auto client = std::make_shared<Client>(service.url(), 60s);
        // Each client signs in with a new device ID and keeps its own token, so the load comes
        // from separate devices and not from one repeated sender.
        auto answer = client->DeviceAuth(velmora::cloud::newDeviceID());
        if (!answer) {
            std::fprintf(stderr, "device sign-in failed: %s\n", answer.error().message().c_str());
            return;
        }
        client->SetAuthToken(answer->Token);
        devices.push_back(std::move(client));
    }

    // Every contributor once: the market reaches its full size.
    const SyncFigures fill = syncLoad(devices, o, o.contributors, 0);
    Client reader(service.url(), 120s);
    std::vector<double> cold;
    std::vector<double> warm;
    size_t answerBytes = 0;
    int64_t itemCount = 0;
    // Devices 0 to 4 each send one scan here, so at least five contributors are needed. Their
    // rounds start at 1000, which gives other prices than round 0 of the fill.
    for (int i = 0; i < 5; ++i) {
        // A sync makes the next answer a fresh aggregation.
        (void)devices[static_cast<size_t>(i)]->SyncPrices(scanFor(i, 1000 + i, o, std::time(nullptr)));
        auto begin = Clock::now();
        auto crowd = reader.GetCrowdPrices("Pyrewood Village", "Alliance");
        cold.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
        if (crowd) itemCount = crowd->ItemCount;
        for (int j = 0; j < 5; ++j) {
            // Fetches the raw body instead of going through the client, which gives its size and
            // leaves building the client's result out of the cached time. The time after a sync
            // does include that work.
            velmora::net::Request request;
            request.url = service.url() + "/api/analytics/crowd/prices/Pyrewood%20Village/Alliance";
            begin = Clock::now();
            auto raw = velmora::net::perform(request);
            warm.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
            if (raw) answerBytes = raw->body.size();
        }
    }
    const Memory afterAnswers = memoryOf(service.pid());

    // Sustained syncs from every client thread for a fixed time.
    const SyncFigures load = syncLoad(devices, o, 0, o.seconds);
    const Memory underLoad = memoryOf(service.pid());

    std::printf("\n== %s ==\n", name.c_str());
    std::printf("memory at rest:                 %6.1f MiB RSS\n", rest.rssKiB / 1024.0);
    std::printf(
        "fill: %d syncs x %d items       %6.1f syncs/s (%.0f items/s), p50 %.0f ms, p95 %.0f ms, %d failed\n",
        fill.syncs, o.perSync, fill.syncs / fill.seconds, fill.syncs * o.perSync / fill.seconds,
        percentile(fill.latencies, 0.5), percentile(fill.latencies, 0.95), fill.failures);
    std::printf("crowd answer, %lld items, %d contributors, %.1f MiB JSON:\n",
                static_cast<long long>(itemCount), o.contributors, answerBytes / 1048576.0);
    std::printf("  after a sync (aggregated):    p50 %.0f ms, max %.0f ms\n", percentile(cold, 0.5),
                percentile(cold, 1.0));
    std::printf("  cached:                       p50 %.1f ms, max %.1f ms\n", percentile(warm, 0.5),
                percentile(warm, 1.0));
    std::printf(
        "sustained %d s, %d clients:     %6.1f syncs/s (%.0f items/s), p50 %.0f ms, p95 %.0f ms, %d failed\n",
        o.seconds, o.clients, load.syncs / load.seconds, load.syncs * o.perSync / load.seconds,
        percentile(load.latencies, 0.5), percentile(load.latencies, 0.95), load.failures);
    std::printf("memory after answers:           %6.1f MiB RSS\n", afterAnswers.rssKiB / 1024.0);
    // The peak is the highest since the service started, so it covers the fill and the crowd
    // answers as well as the sustained load.
    std::printf("memory under load:              %6.1f MiB RSS, peak %.1f MiB\n", underLoad.rssKiB / 1024.0,
                underLoad.peakKiB / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    // Options are read in pairs: a last key without a value is ignored, and so is an unknown key
    // together with its value. A value that is not a number makes std::stoi throw.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const std::string value = argv[i + 1];
        if (key == "--backend")
            o.backend = value;
        else if (key == "--contributors")
            o.contributors = std::stoi(value);
        else if (key == "--items")
            o.items = std::stoi(value);
        else if (key == "--per-sync")
            o.perSync = std::stoi(value);
        else if (key == "--clients")
            o.clients = std::stoi(value);
        else if (key == "--seconds")
            o.seconds = std::stoi(value);
    }
    std::printf("velmora-cloud load: %d contributors, %d items, %d items per sync, %d client threads\n",
                o.contributors, o.items, o.perSync, o.clients);
    if (o.backend == "sqlite" || o.backend == "both") {
        char folder[] = "/tmp/bench-cloudservice-XXXXXX";
        if (mkdtemp(folder)) {
            runBackend("sqlite", "SQLite (WAL, synchronous=NORMAL)",
                       std::string("sqlite:") + folder + "/cloud.db", o);
            // By now runBackend() has returned and its service has stopped, so nothing still holds
            // the database open.
            std::filesystem::remove_all(folder);
        }
    }
    if (o.backend == "postgresql" || o.backend == "both") {
        // The cluster lives until the end of this block and so outlasts the service that uses it.
        // If it cannot start, the exit code is 1, though SQLite figures from the same run are
        // already printed.
        auto cluster = velmora::testing::PgCluster::start({.durable = true});
        if (!cluster) {
            std::fprintf(stderr, "PostgreSQL unavailable: %s\n", cluster.error().message().c_str());
            return 1;
        }
        auto database = (*cluster)->createDatabase("bench");
        if (!database) {
            std::fprintf(stderr, "%s\n", database.error().message().c_str());
            return 1;
        }
        runBackend("postgresql", "PostgreSQL 15 (local socket, default durability)", *database, o);
    }
    return 0;
}
