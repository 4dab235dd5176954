#pragma once
// Where the process-wide log goes: a file of its own and standard error.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace velmora::platform {

// A file that takes log lines; closed when its owner goes.
class LogFile {
public:
    // Created or emptied, then appended to; child processes do not inherit
    // it. When it cannot be opened the answer is not valid and `error` holds
    // the system's text.
    static LogFile create(const std::filesystem::path& path, std::string& error);

    LogFile() = default;
    LogFile(LogFile&& other) noexcept;
    LogFile& operator=(LogFile&& other) noexcept;
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;
    ~LogFile();

    bool valid() const { return handle_ != -1; }
    // As much of `text` as the system takes; a log has nowhere to report a failure.
    void write(std::string_view text) const;

private:
    std::intptr_t handle_ = -1;  // the system's handle: a file descriptor here
};

void writeToStandardError(std::string_view text);

}  // namespace velmora::platform
