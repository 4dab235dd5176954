// `velmora --dev-server` as a real child process: it serves, and stops cleanly
// with status 0 on SIGINT or SIGTERM; refused or busy addresses end it with 1.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "support/process.hpp"
#include "support/temp_dir.hpp"
#include "support/listening_port.hpp"

namespace velmora {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;

// A child whose standard error is read while it runs.
class Child {
public:
    Child(const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>& env) {
        int errPipe[2];
        if (pipe2(errPipe, O_CLOEXEC) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(errPipe[1], STDERR_FILENO);
            int devNull = open("/dev/null", O_RDWR);
            dup2(devNull, STDOUT_FILENO);
            dup2(devNull, STDIN_FILENO);
            for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
            unsetenv("RAG_SERVICE_URL");
            std::vector<char*> args;
            for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
        close(errPipe[1]);
        err_ = errPipe[0];
    }
    ~Child() {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (err_ >= 0) close(err_);
    }

    // Reads standard error until `pattern` matches or the deadline passes.
    std::smatch waitFor(const std::regex& pattern, std::chrono::milliseconds deadline = 60s) {
        auto end = std::chrono::steady_clock::now() + deadline;
        std::smatch match;
        while (!std::regex_search(stderr_, match, pattern) && pump(end)) {
        }
        return match;
    }

    // Waits for the exit status (-1 when killed or past the deadline).
    int wait(std::chrono::milliseconds deadline = 60s) {
        auto end = std::chrono::steady_clock::now() + deadline;
        while (pump(end)) {
        }
        int status = 0;
        while (std::chrono::steady_clock::now() < end) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                reaped_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(20ms);
        }
        return -1;
    }

    void signal(int number) { kill(pid_, number); }
    const std::string& errorOutput() const { return stderr_; }

private:
    // Reads what is there; false at end of output or past the deadline.
    bool pump(std::chrono::steady_clock::time_point end) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0 || err_ < 0) return false;
        pollfd p{err_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return true;
        char buffer[4096];
        auto n = read(err_, buffer, sizeof buffer);
        if (n <= 0) return false;
        stderr_.append(buffer, static_cast<size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int err_ = -1;
    bool reaped_ = false;
    std::string stderr_;
};

std::vector<std::pair<std::string, std::string>> isolatedEnvironment(const TempDir& home) {
    auto dir = home.path().string();
    return {{"HOME", dir},
            {"XDG_CONFIG_HOME", dir + "/config"},
            {"XDG_DATA_HOME", dir + "/data"},
            {"XDG_STATE_HOME", dir + "/state"}};
}

TEST(DevModeProcess, ServesThenStopsCleanlyOnEitherStopSignal) {
    for (int stopSignal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(stopSignal);
        TempDir home;
        Child child({VELMORA_EXE, "--dev-server", "--port", ":0"}, isolatedEnvironment(home));
        auto started = child.waitFor(std::regex(R"(Dev server starting on http://127\.0\.0\.1:(\d+))"));
        ASSERT_FALSE(started.empty()) << child.errorOutput();
        int port = std::stoi(started[1].str());
        EXPECT_NE(child.errorOutput().find("Starting in dev server mode..."), std::string::npos);

        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(20);
        auto health = client.Get("/api/health");
        ASSERT_TRUE(health);
        EXPECT_EQ(health->body, "{\"ok\":true}\n");

        child.signal(stopSignal);
        EXPECT_EQ(child.wait(), 0) << child.errorOutput();
        EXPECT_NE(child.errorOutput().find("[DevServer] Stopped"), std::string::npos) << child.errorOutput();
    }
}

TEST(DevModeProcess, AnOpenEventStreamDoesNotDelayTheStop) {
    TempDir home;
    Child child({VELMORA_EXE, "--dev-server", "--port", ":0"}, isolatedEnvironment(home));
    auto started = child.waitFor(std::regex(R"(Dev server starting on http://127\.0\.0\.1:(\d+))"));
    ASSERT_FALSE(started.empty()) << child.errorOutput();
    int port = std::stoi(started[1].str());

    httplib::Client client("127.0.0.1", port);
    std::thread reader([&] {
        client.Get("/api/events", [](const char*, size_t) { return true; });
    });
    ASSERT_FALSE(child.waitFor(std::regex(R"(SSE client connected)")).empty());
    child.signal(SIGTERM);
    EXPECT_EQ(child.wait(), 0) << child.errorOutput();
    reader.join();
}

TEST(DevModeProcess, RefusedOrBusyAddressesEndWithStatusOne) {
    TempDir home;
    velmora::testing::ListeningPort holder;  // a port another listener holds
    const int busyPort = holder.port();

    struct Case {
        std::string port;
        const char* message;
    };
    const Case cases[] = {
        {"0.0.0.0:8080", "refusing to listen on \"0.0.0.0:8080\""},
        {"8080", "invalid listen address \"8080\""},
        {":" + std::to_string(busyPort), "listen tcp 127.0.0.1:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        auto result = testing::runProcess({VELMORA_EXE, "--dev-server", "--port", c.port},
                                          isolatedEnvironment(home), 60s);
        EXPECT_EQ(result.exitCode, 1) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
}

}  // namespace
}  // namespace velmora
