#include "core/log.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/local_time.hpp"

namespace velmora::log {
namespace {

std::mutex mutex;
int fileFd = -1;
Sink testSink = nullptr;
void* testSinkUser = nullptr;

std::string stamp() {
    const auto local = platform::localTime(std::time(nullptr)).value_or(platform::LocalTime{});
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y/%m/%d %H:%M:%S ", &local.calendar);
    return buffer;
}

void writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t n = ::write(fd, text.data(), text.size());
        if (n <= 0) return;
        text.remove_prefix(static_cast<size_t>(n));
    }
}

}  // namespace

void setUp(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    auto path = folder / "velmora-debug.log";
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_APPEND, 0644);
    if (fd < 0) {
        auto failure = folder / "velmora-error.txt";
        int efd = ::open(failure.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (efd >= 0) {
            writeAll(efd, fmt::format("Log error: open {}: {}", path.string(), std::strerror(errno)));
            ::close(efd);
        }
        return;
    }
    {
        std::lock_guard lock(mutex);
        if (fileFd >= 0) ::close(fileFd);
        fileFd = fd;
    }
    line("=== Velmora init() called ===");
    info("Log file: {}", path.string());
    info("OS: {}, Arch: {}", "linux", "amd64");
}

void line(std::string_view message) {
    std::string text = stamp();
    text.append(message);
    if (text.back() != '\n') text.push_back('\n');
    std::lock_guard lock(mutex);
    if (fileFd >= 0) writeAll(fileFd, text);
    writeAll(STDERR_FILENO, text);
    if (testSink) testSink(message, testSinkUser);
}

void setTestSink(Sink sink, void* user) {
    std::lock_guard lock(mutex);
    testSink = sink;
    testSinkUser = user;
}

}  // namespace velmora::log
