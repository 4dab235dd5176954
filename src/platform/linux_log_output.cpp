/*
 * Writes text straight to file descriptors: a log file that one LogFile at a time owns, and
 * standard error, both through the same loop.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/log_output.hpp"

namespace velmora::platform {
namespace {

// One write may take only part of the text, so the loop sends the rest; on an error the remainder
// is dropped without a report.
void writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n <= 0) return;
        text.remove_prefix(static_cast<size_t>(n));
    }
}

}  // namespace

LogFile LogFile::create(const std::filesystem::path& path, std::string& error) {
    LogFile file;
    // O_APPEND puts each write at the file's current end. The mode counts only when open creates
    // the file.
    file.handle_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_APPEND, 0600);
    if (!file.valid()) {
        error = std::strerror(errno);
        return file;
    }
    // A log kept from an older version may be readable by others; the next lines should not be.
    (void)::fchmod(static_cast<int>(file.handle_), 0600);
    return file;
}

LogFile::LogFile(LogFile&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

LogFile& LogFile::operator=(LogFile&& other) noexcept {
    if (this != &other) {
        if (valid()) ::close(static_cast<int>(handle_));
        handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
}

LogFile::~LogFile() {
    if (valid()) ::close(static_cast<int>(handle_));
}

void LogFile::write(std::string_view text) const {
    if (valid()) writeAll(static_cast<int>(handle_), text);
}

void writeToStandardError(std::string_view text) { writeAll(STDERR_FILENO, text); }

}  // namespace velmora::platform
