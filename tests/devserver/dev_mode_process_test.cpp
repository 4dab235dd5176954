// `velmora --dev-server` and `velmora --browser` as real child processes: they
// serve, and stop cleanly with status 0 on SIGINT, SIGTERM or the page's quit;
// refused or busy addresses end the developer server with 1.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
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
    // All setup of streams and environment happens in the forked child, so the test process keeps
    // its own unchanged. If the pipe cannot be made, pid_ and err_ stay at -1 and the destructor
    // has nothing to do.
    Child(const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>& env) {
        int errPipe[2];
        // With O_CLOEXEC both pipe ends vanish at execv, while the copy that dup2 places on
        // standard error does not inherit the flag and stays open for the program.
        if (pipe2(errPipe, O_CLOEXEC) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(errPipe[1], STDERR_FILENO);
            int devNull = open("/dev/null", O_RDWR);
            dup2(devNull, STDOUT_FILENO);
            dup2(devNull, STDIN_FILENO);
            // An empty value removes the variable.
            for (const auto& [name, value] : env) {
                if (value.empty()) unsetenv(name.c_str());
                else setenv(name.c_str(), value.c_str(), 1);
            }
            // Runs after the loop, so the variable is gone even when env names it.
            unsetenv("RAG_SERVICE_URL");
            std::vector<char*> args;
            // The pointers borrow the strings in argv, which stay alive until execv replaces the
            // process image.
            for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            // Reached only when execv fails. _exit ends the forked copy without the test program's
            // exit handlers or its remaining tests, and wait() then returns 127.
            _exit(127);
        }
        // The parent must drop its write end, or read would not report end of output after the
        // child exits and wait() would run to its deadline.
        close(errPipe[1]);
        err_ = errPipe[0];
    }
    ~Child() {
        // A test left early by a failed ASSERT still ends its child here. SIGKILL cannot be
        // caught, so the blocking waitpid returns. reaped_ keeps the signal from a process id that
        // was already collected and may since belong to another process.
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (err_ >= 0) close(err_);
    }

    // Reads standard error until `pattern` matches or the deadline passes.
    std::smatch waitFor(const std::regex& pattern, std::chrono::milliseconds deadline = 60s) {
        // The search covers all output gathered so far, so a line that arrived together with an
        // earlier match is still found. An empty match means the pattern never came. The captures
        // are iterators into stderr_, so copy them with str() before a call that reads more
        // output.
        auto end = std::chrono::steady_clock::now() + deadline;
        std::smatch match;
        while (!std::regex_search(stderr_, match, pattern) && pump(end)) {
        }
        return match;
    }

    // Waits for the exit status (-1 when killed or past the deadline).
    int wait(std::chrono::milliseconds deadline = 60s) {
        auto end = std::chrono::steady_clock::now() + deadline;
        // Output is drained to its end first, because a child blocked on a full pipe could not
        // exit. Both loops share one deadline, so time spent here is missing from the exit check
        // below.
        while (pump(end)) {
        }
        int status = 0;
        while (std::chrono::steady_clock::now() < end) {
            // WNOHANG keeps the deadline in force: a blocking waitpid could hang on a child that
            // closed its output but still runs.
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
        // The cast drops fractions of a millisecond, so with 0.9 ms left the count is 0 and the
        // deadline counts as passed.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0 || err_ < 0) return false;
        pollfd p{err_, POLLIN, 0};
        // A timeout or an interrupted poll reports true; the caller tries again, and the check
        // above ends its loop once the time is used up.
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

// Points the home and XDG directories into the temporary folder, so a program that follows these
// variables finds no existing settings and leaves its files there.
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
        // Port 0 lets the system choose a free port, so the real number has to be read back from
        // the start line in the log.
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
    // The callback accepts each chunk, so the request stays open until the stream ends. Get blocks
    // meanwhile and needs its own thread.
    std::thread reader([&] {
        client.Get("/api/events", [](const char*, size_t) { return true; });
    });
    // Waiting for this log line makes the signal arrive while the stream is open; sent earlier, it
    // might meet a server with no stream to close.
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
    // Covers an address beyond loopback, one without the colon before its port, and a port already
    // taken. The last message stops before the port number, which differs from run to run.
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

// A home without a display or session bus whose default web browser is a
// script that writes down what it was asked to open.
std::vector<std::pair<std::string, std::string>> browserEnvironment(const TempDir& home) {
    // $0 is the script's own path, so the note lands in bin/browser.opened, where openedByBrowser
    // looks. printf adds no newline, so the text can be compared exactly.
    const auto script = home.write("bin/browser", "#!/bin/sh\nprintf '%s' \"$1\" > \"$0.opened\"\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    home.write("data/applications/velmora-test-browser.desktop",
               "[Desktop Entry]\nType=Application\nName=Test Browser\nExec=" + script.string() +
                   " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n");
    home.write("config/mimeapps.list", "[Default Applications]\nx-scheme-handler/http=velmora-test-browser.desktop\n");
    std::filesystem::create_directories(home.path() / "runtime");
    std::filesystem::permissions(home.path() / "runtime", std::filesystem::perms::owner_all);
    auto env = isolatedEnvironment(home);
    const auto dir = home.path().string();
    // Child unsets the variables with empty values, so a desktop session around the test does not
    // reach the program.
    env.insert(env.end(), {{"XDG_DATA_DIRS", dir + "/no-system-data"},
                           {"XDG_RUNTIME_DIR", dir + "/runtime"},
                           {"DISPLAY", ""},
                           {"WAYLAND_DISPLAY", ""},
                           {"DBUS_SESSION_BUS_ADDRESS", ""}});
    return env;
}

std::string readText(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// What the default browser was asked to open, once it was.
std::string openedByBrowser(const TempDir& home) {
    const auto noted = home.path() / "bin/browser.opened";
    // 400 waits of 50 ms allow about 20 seconds. If the note never appears, readText returns an
    // empty string and the caller's check fails.
    for (int i = 0; i < 400 && !std::filesystem::exists(noted); ++i) std::this_thread::sleep_for(50ms);
    return readText(noted);
}

TEST(BrowserModeProcess, OpensThePageInTheDefaultBrowserAndQuitsWhenThePageAsks) {
    TempDir home;
    Child child({VELMORA_EXE, "--browser"}, browserEnvironment(home));
    auto opened = child.waitFor(std::regex(R"(Opened Velmora's page in the browser through (\S+))"));
    ASSERT_FALSE(opened.empty()) << child.errorOutput();
    const std::filesystem::path launcher = opened[1].str();
    // GLib hands a local file's path or its file:// address; the key is in neither.
    const std::string handed = openedByBrowser(home);
    EXPECT_TRUE(handed == launcher.string() || handed == "file://" + launcher.string()) << handed;
    EXPECT_EQ(child.errorOutput().find("velmora-secret"), std::string::npos) << "nor into the log";

    std::smatch address;
    const std::string page = readText(launcher);
    // The launcher holds the port in the first group and the 64-digit hexadecimal key in the
    // second; the calls below need both.
    ASSERT_TRUE(std::regex_search(page, address,
                                  std::regex(R"(url=http://127\.0\.0\.1:(\d+)/#velmora-secret=([0-9a-f]{64}))")))
        << page;
    httplib::Client client("127.0.0.1", std::stoi(address[1].str()));
    client.set_read_timeout(20);
    const httplib::Headers key{{"X-Velmora-Secret", address[2].str()}};
    // The same call goes out without and then with the key header, so the 401 can be put down to
    // the missing key.
    auto refused = client.Post("/api/call/GetAppVersion", "[]", "application/json");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 401);
    auto version = client.Post("/api/call/GetAppVersion", key, "[]", "application/json");
    ASSERT_TRUE(version);
    EXPECT_EQ(version->status, 200) << version->body;

    auto quit = client.Post("/api/call/QuitApp", key, "[]", "application/json");
    ASSERT_TRUE(quit);
    EXPECT_EQ(quit->status, 200);
    // No signal is sent in this test: the exit has to follow from the QuitApp call.
    EXPECT_EQ(child.wait(), 0) << child.errorOutput();
    // Checked after wait(), when the process has had its chance to remove the launcher, which
    // contains the key.
    EXPECT_FALSE(std::filesystem::exists(launcher));
}

TEST(BrowserModeProcess, WithoutADisplayTheWindowGivesWayToTheBrowserUntilAStopSignal) {
    TempDir home;
    // There is no --browser argument here; the missing display alone has to cause the switch.
    Child child({VELMORA_EXE}, browserEnvironment(home));
    ASSERT_FALSE(child.waitFor(std::regex("cannot open the display: showing Velmora in the web browser instead"))
                     .empty())
        << child.errorOutput();
    ASSERT_FALSE(child.waitFor(std::regex("Opened Velmora's page in the browser")).empty()) << child.errorOutput();
    EXPECT_NE(openedByBrowser(home).find("open-velmora.html"), std::string::npos);
    child.signal(SIGTERM);
    EXPECT_EQ(child.wait(), 0) << child.errorOutput();
}

}  // namespace
}  // namespace velmora
