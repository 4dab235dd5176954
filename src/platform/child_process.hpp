#pragma once
// Running a helper program for one request: argv without a shell, output read
// line by line through pipes, a deadline, and a kill of the program's whole
// process group on every way out, so nothing it started outlives the request.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace velmora::platform {

// The first regular, executable file named `name` in the folders of PATH.
std::optional<std::filesystem::path> findExecutable(std::string_view name);

struct ChildRun {
    std::filesystem::path program;
    std::vector<std::string> arguments;  // without the program name
    std::optional<std::filesystem::path> workingDirectory;
    // The child's whole environment ("NAME=value" each); unset: ours.
    std::optional<std::vector<std::string>> environment;
    std::chrono::steady_clock::time_point deadline;
    // A stop request (the program closing) ends the run within a tenth of a
    // second, as a deadline would.
    std::stop_token cancel;
    // Each standard output line without its line end (a final unterminated
    // line included). Return false to stop: the child is killed.
    std::function<bool(std::string_view line)> onOutputLine;
    size_t maxOutputLine = 1024 * 1024;
    // Standard error is kept up to this many bytes, lines cut to maxErrorLine;
    // the rest is read and dropped so the child never blocks on a full pipe.
    size_t maxErrorLine = 64 * 1024;
    size_t maxErrorBytes = 256 * 1024;
};

struct ChildOutcome {
    enum class End {
        Exited,        // output closed and the program ended by itself
        TimedOut,      // the deadline passed first
        LineTooLong,   // an output line exceeded maxOutputLine
        Stopped,       // onOutputLine asked to stop
        ReadFailed,    // reading a pipe failed (readError says why)
        Cancelled,     // `cancel` was asked to stop
    };
    End end = End::Exited;
    // Only for End::Exited: 0 is success. Otherwise the text of the failure,
    // e.g. "exit status 2" or "signal: killed".
    int exitCode = 0;
    std::string exitText;
    std::string errorText;  // collected standard error, each line followed by a line feed
    std::string readError;
};

// Starts the program (standard input is the null device, the environment is
// ours unless the run gives one) and reads until it ends, the deadline passes or reading stops. The
// process group is killed and the child reaped before this returns. Fails
// only when the program cannot be started.
Result<ChildOutcome> runChild(const ChildRun& run);

// A fresh, empty folder of the user's own (0700) in the system's temporary
// folder, removed with everything in it when the owner goes.
class ScratchFolder {
public:
    static Result<ScratchFolder> create(std::string_view prefix);
    ScratchFolder(ScratchFolder&& other) noexcept;
    ScratchFolder& operator=(ScratchFolder&&) = delete;
    ScratchFolder(const ScratchFolder&) = delete;
    ~ScratchFolder();
    const std::filesystem::path& path() const { return path_; }

private:
    explicit ScratchFolder(std::filesystem::path path) : path_(std::move(path)) {}
    std::filesystem::path path_;
};

}  // namespace velmora::platform
