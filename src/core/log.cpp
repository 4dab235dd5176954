/*
 * Stamps each message with the local time and hands it to the log file, to standard error and to
 * the test sink if one is set. One mutex guards the file and the sink, so lines from several
 * threads go out one at a time. setUp opens the file and then logs the opening lines through the
 * same path.
 */
#include "core/log.hpp"

#include <ctime>
#include <mutex>

#include "platform/local_time.hpp"
#include "platform/log_output.hpp"
#include "platform/system_name.hpp"

namespace velmora::log {
namespace {

std::mutex mutex;
Sink testSink = nullptr;
void* testSinkUser = nullptr;

std::string stamp() {
    const auto local = platform::localTime(std::time(nullptr)).value_or(platform::LocalTime{});
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y/%m/%d %H:%M:%S ", &local.calendar);
    return buffer;
}

// Never destroyed: a line logged while the process ends still finds it.
platform::LogFile& logFile() {
    static auto* file = new platform::LogFile();
    return *file;
}

}  // namespace

void setUp(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // The log names the player's folders and characters: for the player's eyes only.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ec);
    auto path = folder / "velmora-debug.log";
    std::string reason;
    auto file = platform::LogFile::create(path, reason);
    if (!file.valid()) {
        std::string ignored;
        // The process-wide log file is left as it was; only this one line goes to the second file.
        platform::LogFile::create(folder / "velmora-error.txt", ignored)
            .write(fmt::format("Log error: open {}: {}", path.string(), reason));
        return;
    }
    {
        // Released before line() below, which locks the same mutex and would otherwise deadlock.
        std::lock_guard lock(mutex);
        logFile() = std::move(file);
    }
    line("=== Velmora init() called ===");
    info("Log file: {}", path.string());
    info("OS: {}, Arch: {}", platform::kSystemName, platform::kProcessorName);
}

void line(std::string_view message) {
    std::string text = stamp();
    text.append(message);
    if (text.back() != '\n') text.push_back('\n');
    std::lock_guard lock(mutex);
    logFile().write(text);
    platform::writeToStandardError(text);
    // The sink gets the message without stamp or added line feed. It runs under the lock, so it
    // must not log.
    if (testSink) testSink(message, testSinkUser);
}

void setTestSink(Sink sink, void* user) {
    std::lock_guard lock(mutex);
    testSink = sink;
    testSinkUser = user;
}

}  // namespace velmora::log
