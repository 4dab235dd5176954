// The velmora-cloud program itself: its command line, its log and its stop
// on SIGTERM that lets a request in flight finish.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cloud/client.hpp"
#include "cloud/device_id.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace velmora::testing {
namespace {

using namespace std::chrono_literals;

// Binds to port 0, so the system picks a free port, and reads the choice back with getsockname.
// The socket is closed so that the program can bind the port itself. Answers 0 when either call
// fails.
int freePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    close(fd);
    return port;
}

// The program running in the background, its standard error in a file.
class Program {
public:
    // Returns right after the fork, so the program may not be ready yet; callers wait for a line
    // in its log before they connect.
    Program(const std::vector<std::string>& args, const std::vector<std::pair<std::string, std::string>>& env,
            const std::filesystem::path& log)
        : log_(log) {
        pid_ = fork();
        if (pid_ == 0) {
            // Set in the child only, so the test's own environment and programs started later are
            // unaffected.
            for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
            const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, STDERR_FILENO);
            dup2(fd, STDOUT_FILENO);
            std::vector<char*> argv{const_cast<char*>(VELMORA_CLOUD_BINARY)};
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            // Reached only when execv failed. The child must not return from here, or a second
            // copy of the test run would carry on.
            _exit(127);
        }
    }
    // A test that ends early through a failed assertion still leaves no process behind. Once
    // wait() has collected the child its number may belong to another process, so it is not
    // signalled again.
    ~Program() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool waitForLog(const std::string& needle, std::chrono::milliseconds timeout = 10s) const {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            // Reads the whole file anew each time, so text written before the call is found as
            // well as text still to come.
            if (readFile(log_).find(needle) != std::string::npos) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
    void signal(int number) const { kill(pid_, number); }
    // The exit status, or -1 when it has not ended in time.
    int wait(std::chrono::milliseconds timeout = 10s) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            // Succeeds once per child: after this the process is collected, which the flag records
            // for the destructor.
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(20ms);
        }
        return -1;
    }
    std::string log() const { return readFile(log_); }

private:
    std::filesystem::path log_;
    pid_t pid_ = -1;
    bool exited_ = false;
};

TEST(ProgramTest, HelpNamesTheOptionsAndTheirEnvironmentVariables) {
    // The text is looked for on standard output, where help belongs, while the error tests below
    // read standard error.
    auto result = runProcess({VELMORA_CLOUD_BINARY, "--help"});
    EXPECT_EQ(result.exitCode, 0);
    for (const char* text :
         {"--listen", "--database", "sqlite:PATH", "postgresql://", "VELMORA_CLOUD_DATABASE",
          "--anonymous-syncs-per-hour", "--oidc-issuer", "--redirect", "--query-log-days"}) {
        EXPECT_NE(result.out.find(text), std::string::npos) << text;
    }
}

TEST(ProgramTest, AMalformedCommandLineEndsAtOnce) {
    EXPECT_NE(runProcess({VELMORA_CLOUD_BINARY, "--listen", "nowhere"}).exitCode, 0);
    EXPECT_NE(runProcess({VELMORA_CLOUD_BINARY, "--threads", "0"}).exitCode, 0);
    EXPECT_NE(runProcess({VELMORA_CLOUD_BINARY, "--database", "mysql://x"}, {}, 10s).exitCode, 0);
    // An issuer alone is incomplete, and the message has to name the option that is missing.
    auto oidc = runProcess({VELMORA_CLOUD_BINARY, "--oidc-issuer", "https://accounts.example"});
    EXPECT_NE(oidc.exitCode, 0);
    EXPECT_NE(oidc.err.find("--oidc-client-id"), std::string::npos);
    // An issuer reached over plain HTTP could hand out any identity.
    auto plain = runProcess({VELMORA_CLOUD_BINARY, "--oidc-issuer", "http://accounts.example", "--oidc-client-id",
                             "id"},
                            {{"VELMORA_CLOUD_OIDC_CLIENT_SECRET", "secret"}});
    EXPECT_NE(plain.exitCode, 0);
    EXPECT_NE(plain.err.find("--oidc-issuer must be an https:// address"), std::string::npos) << plain.err;
}

// Answers a connected socket that the caller must close, or -1 when the connection is refused. The
// shutdown test uses that -1 as its sign that the listener is gone.
int connectTo(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void sendAll(int fd, const std::string& text) {
    for (size_t sent = 0; sent < text.size();) {
        // send may take only part of the text, so the loop continues from what was accepted.
        // MSG_NOSIGNAL turns a closed connection into an error return; otherwise SIGPIPE would end
        // the test program.
        const ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<size_t>(n);
    }
}

// Reads until the other side closes, so the request must ask for "Connection: close"; on a
// kept-alive connection this would go on waiting after the answer.
std::string receiveAll(int fd) {
    std::string out;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0) out.append(buffer, static_cast<size_t>(n));
    return out;
}

// First makes ordinary requests to fill the log, then stops the program in the middle of a raw
// request. The log is judged only after the exit, when nothing more can be added to it.
TEST(ProgramTest, ServesLogsEachRequestWithoutSecretsAndStopsCleanly) {
    TempDir dir;
    const int port = freePort();
    // The database from the environment, as a container would set it.
    Program program({"--listen", "127.0.0.1:" + std::to_string(port)},
                    {{"VELMORA_CLOUD_DATABASE", "sqlite:" + (dir.path() / "cloud.db").string()}},
                    dir.path() / "log.txt");
    // The port answers only from this point on; connecting straight after the fork could be
    // refused.
    ASSERT_TRUE(program.waitForLog("listening on")) << program.log();

    cloud::Client client("http://127.0.0.1:" + std::to_string(port), 10s);
    auto device = client.DeviceAuth(cloud::newDeviceID());
    ASSERT_TRUE(device) << device.error().message();
    client.SetAuthToken(device->Token);
    ASSERT_TRUE(client.FetchUser());
    cloud::PriceSyncRequest scan{.Realm = "Pyrewood Village", .Faction = "Alliance", .ScanTime = 0};
    scan.Items.push_back({.ItemID = 2589, .Name = "Linen Cloth", .Price = 100});
    ASSERT_TRUE(client.SyncPrices(scan));
    ASSERT_TRUE(client.GetCrowdPrices("Pyrewood Village", "Alliance"));

    // A request whose body is still on its way when the stop arrives.
    const std::string body = R"({"device_id":"in-flight-device"})";
    const int fd = connectTo(port);
    ASSERT_GE(fd, 0);
    // Sends the head alone. Content-Length promises a body, so the server has to keep this request
    // open until the bytes arrive.
    sendAll(fd,
            "POST /auth/device HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
            "Connection: close\r\nContent-Length: " +
                std::to_string(body.size()) + "\r\n\r\n");
    // Gives the server time to accept the connection and read the head. A signal sent at once
    // might find the request not yet begun, and the test would then check something else.
    std::this_thread::sleep_for(200ms);
    program.signal(SIGTERM);
    ASSERT_TRUE(program.waitForLog("SIGTERM received")) << program.log();
    // The log line only shows that the signal was noticed; the pause leaves time for the listening
    // socket to close before the next connection is tried.
    std::this_thread::sleep_for(200ms);
    // New connections are no longer taken.
    const int late = connectTo(port);
    EXPECT_LT(late, 0);
    if (late >= 0) close(late);
    // Completes the request after the stop has begun. A full answer with a token shows that it was
    // served and not cut off.
    sendAll(fd, body);
    const std::string answer = receiveAll(fd);
    close(fd);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200")) << answer;
    EXPECT_NE(answer.find("\"token\""), std::string::npos) << answer;

    // The request in flight is finished by now, so the program has nothing left to wait for and
    // must end by itself with status 0.
    EXPECT_EQ(program.wait(), 0) << program.log();
    const std::string log = program.log();
    // Matches a timestamp, the method, the path, the status and a duration with one decimal, such
    // as "POST /auth/device 200 3.1ms".
    const std::regex line(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} POST /auth/device 200 \d+\.\dms)");
    EXPECT_TRUE(std::regex_search(log, line)) << log;
    EXPECT_NE(log.find("GET /auth/me 200"), std::string::npos);
    EXPECT_NE(log.find("POST /api/analytics/sync/prices 200"), std::string::npos);
    // The path is logged in its encoded form, so the space in the realm name appears as %20 and
    // each entry keeps its space-separated fields.
    EXPECT_NE(log.find("GET /api/analytics/crowd/prices/Pyrewood%20Village/Alliance 200"), std::string::npos);
    EXPECT_NE(log.find("velmora-cloud stopped"), std::string::npos);
    EXPECT_EQ(log.find(device->Token), std::string::npos) << "a token reached the log";
    // The device ID was sent in the body only, so finding it would mean that request bodies are
    // logged.
    EXPECT_EQ(log.find("in-flight-device"), std::string::npos);
}

TEST(ProgramTest, AnUnreachableDatabaseEndsTheStart) {
    // Nothing is expected to listen on port 1 of the loopback address, and connect_timeout bounds
    // the attempt at two seconds. The program must give up with status 1 and a message instead of
    // starting without a database.
    auto result = runProcess(
        {VELMORA_CLOUD_BINARY, "--database", "postgresql://nobody@127.0.0.1:1/none?connect_timeout=2"}, {},
        20s);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("cannot connect to PostgreSQL"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace velmora::testing
