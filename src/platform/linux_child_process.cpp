/*
 * Runs a program as a child process without a shell, hands its standard output to a callback line
 * by line and gathers standard error within limits. One loop in runChild does the work: it looks
 * whether the child has ended, checks deadline and cancellation, then polls both pipes and feeds
 * what it reads to a LineSplitter or an ErrorCollector. Child owns the process, so leaving
 * runChild after the spawn kills its group and reaps it. Beside this stand a search of PATH and a
 * temporary folder that is removed with its object.
 */
#include "platform/child_process.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include "platform/errno_error.hpp"
#include "platform/unique_fd.hpp"

extern char** environ;

namespace velmora::platform {
namespace {

using Clock = std::chrono::steady_clock;

// After the child itself has ended, output still held open by something it
// left behind is read for at most this long.
constexpr std::chrono::milliseconds kDrainAfterExit{1000};

// The read end comes first, the write end second. O_CLOEXEC keeps both out of programs started by
// other threads, which could otherwise hold a pipe open.
Result<std::pair<UniqueFd, UniqueFd>> makePipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return fail(errnoError("pipe", errno));
    return std::pair{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// Ties both spawn objects to a scope, so an early return destroys them; no copies, since each may
// be destroyed only once.
struct SpawnAttr {
    posix_spawnattr_t attr;
    posix_spawn_file_actions_t actions;
    SpawnAttr() {
        posix_spawnattr_init(&attr);
        posix_spawn_file_actions_init(&actions);
    }
    ~SpawnAttr() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
    SpawnAttr(const SpawnAttr&) = delete;
    SpawnAttr& operator=(const SpawnAttr&) = delete;
};

// The child in a process group of its own, killed and reaped on destruction.
class Child {
public:
    explicit Child(pid_t pid) : pid_(pid) {}
    ~Child() {
        // The kill comes first, as waiting for a child that still runs could block without end.
        // The pid cannot be reused before waitpid reaps it, so the signal reaches the right group.
        killGroup();
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    void killGroup() const { ::kill(-pid_, SIGKILL); }

    // Whether it has ended, without reaping it (the group id stays ours).
    bool ended() {
        if (ended_) return true;
        siginfo_t info{};
        // With WNOHANG, waitid also returns 0 when nothing has ended yet and leaves si_pid at 0,
        // so the pid is compared too.
        if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_) {
            ended_ = true;
            info_ = info;
        }
        return ended_;
    }
    const siginfo_t& info() const { return info_; }

private:
    pid_t pid_;
    bool ended_ = false;
    siginfo_t info_{};
};

std::string signalName(int signal) {
    std::string name = ::strsignal(signal) ? ::strsignal(signal) : fmt::format("signal {}", signal);
    if (!name.empty()) name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    return name;
}

// Splits a byte stream into lines; a line longer than the limit is reported.
class LineSplitter {
public:
    explicit LineSplitter(size_t limit) : limit_(limit) {}

    // Calls `line` per complete line; false when a line is too long or `line`
    // asked to stop (then `tooLong` tells which).
    template <typename OnLine>
    bool feed(std::string_view chunk, OnLine&& line) {
        while (!chunk.empty()) {
            size_t end = chunk.find('\n');
            std::string_view piece = chunk.substr(0, end);
            // Tested before the append, so buffer_ never outgrows the limit. A trailing '\r'
            // counts: with a limit of 10, a line of ten bytes passes, but the same line ending in
            // "\r\n" counts eleven and fails.
            if (buffer_.size() + piece.size() > limit_) {
                tooLong = true;
                return false;
            }
            buffer_.append(piece);
            if (end == std::string_view::npos) return true;
            chunk.remove_prefix(end + 1);
            if (!emit(line)) return false;
        }
        return true;
    }
    // For the end of the stream: delivers a last line that came without a newline.
    template <typename OnLine>
    bool finish(OnLine&& line) {
        if (buffer_.empty()) return true;
        return emit(line);
    }

    bool tooLong = false;

private:
    template <typename OnLine>
    bool emit(OnLine&& line) {
        if (!buffer_.empty() && buffer_.back() == '\r') buffer_.pop_back();
        // The view points into buffer_, which is cleared right after, so the callback must copy
        // what it wants to keep.
        bool more = line(std::string_view(buffer_));
        buffer_.clear();
        return more;
    }

    size_t limit_;
    std::string buffer_;
};

// Collects standard error within its limits and never refuses bytes.
class ErrorCollector {
public:
    ErrorCollector(size_t maxLine, size_t maxBytes) : maxLine_(maxLine), maxBytes_(maxBytes) {}
    void feed(std::string_view chunk) {
        while (!chunk.empty()) {
            size_t end = chunk.find('\n');
            std::string_view piece = chunk.substr(0, end);
            // The rest of an overlong line is dropped, also across chunks: with a limit of 5,
            // "abcdefgh" is kept as "abcde".
            if (line_.size() < maxLine_) line_.append(piece.substr(0, maxLine_ - line_.size()));
            if (end == std::string_view::npos) return;
            chunk.remove_prefix(end + 1);
            commit();
        }
    }
    void finish() {
        if (!line_.empty()) commit();
    }
    std::string text;

private:
    void commit() {
        // A line goes in whole or not at all, its newline counted. With a maximum of 10 and 6
        // bytes held, a line of 4 needs 11 and is dropped, while a later line of 2 needs 9 and
        // still fits.
        if (text.size() + line_.size() + 1 <= maxBytes_) {
            text += line_;
            text += '\n';
        }
        line_.clear();
    }
    size_t maxLine_;
    size_t maxBytes_;
    std::string line_;
};

}  // namespace

// Returns the first regular file in PATH order that may be executed. A name with a slash is
// refused, as it would point past the folders of PATH.
std::optional<std::filesystem::path> findExecutable(std::string_view name) {
    if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
    const char* path = std::getenv("PATH");
    if (!path || !*path) return std::nullopt;
    std::string_view folders(path);
    while (true) {
        size_t colon = folders.find(':');
        std::string_view folder = folders.substr(0, colon);
        // An empty entry, as in "/usr/bin::/bin", traditionally means the current folder; here it
        // is skipped.
        if (!folder.empty()) {
            std::filesystem::path candidate = std::filesystem::path(folder) / name;
            struct stat info {};
            if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        if (colon == std::string_view::npos) break;
        folders.remove_prefix(colon + 1);
    }
    return std::nullopt;
}

Result<ChildOutcome> runChild(const ChildRun& run) {
    auto out = makePipe();
    if (!out) return fail(out.error());
    auto err = makePipe();
    if (!err) return fail(err.error());

    SpawnAttr spawn;
    sigset_t all;
    sigset_t none;
    ::sigfillset(&all);
    ::sigemptyset(&none);
    posix_spawnattr_setflags(&spawn.attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    // Group 0 stands for a new group with the child's own pid as its id, which is what killGroup
    // relies on.
    posix_spawnattr_setpgroup(&spawn.attr, 0);
    // Ignored signals and the signal mask are inherited across a spawn, so both are reset;
    // otherwise the program might not react to SIGTERM or SIGPIPE.
    posix_spawnattr_setsigdefault(&spawn.attr, &all);
    posix_spawnattr_setsigmask(&spawn.attr, &none);
    // File actions run in the order they are added: the pipe ends are copied to 1 and 2 before
    // everything from 3 up is closed. The other way round, dup2 would find its source closed.
    posix_spawn_file_actions_addopen(&spawn.actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&spawn.actions, out->second.get(), 1);
    posix_spawn_file_actions_adddup2(&spawn.actions, err->second.get(), 2);
    posix_spawn_file_actions_addclosefrom_np(&spawn.actions, 3);
    if (run.workingDirectory) posix_spawn_file_actions_addchdir_np(&spawn.actions, run.workingDirectory->c_str());

    std::vector<std::string> argvText;
    argvText.push_back(run.program.string());
    argvText.insert(argvText.end(), run.arguments.begin(), run.arguments.end());
    std::vector<char*> argv;
    // Pointers are taken only once argvText is complete, since a growing vector may move its
    // strings and leave them dangling.
    for (auto& arg : argvText) argv.push_back(arg.data());
    argv.push_back(nullptr);

    std::vector<std::string> environmentText;
    std::vector<char*> environment;
    if (run.environment) {
        environmentText = *run.environment;
        for (auto& entry : environmentText) environment.push_back(entry.data());
        environment.push_back(nullptr);
    }

    pid_t pid = 0;
    // posix_spawn does not search PATH, and it returns its error code instead of setting errno.
    int code = ::posix_spawn(&pid, run.program.c_str(), &spawn.actions, &spawn.attr, argv.data(),
                             run.environment ? environment.data() : environ);
    if (code != 0) return fail(errnoError(run.program.string(), code));
    Child child(pid);
    // The parent has to give up its write ends, or the pipes would never report end of file.
    out->second.close();
    err->second.close();

    ChildOutcome outcome;
    LineSplitter lines(run.maxOutputLine);
    ErrorCollector errors(run.maxErrorLine, run.maxErrorBytes);
    bool outOpen = true;
    bool errOpen = true;
    bool stopped = false;
    std::optional<Clock::time_point> drainUntil;
    auto onLine = [&](std::string_view line) {
        if (run.onOutputLine && !run.onOutputLine(line)) return false;
        return true;
    };

    char buffer[64 * 1024];
    while (!stopped) {
        const bool childEnded = child.ended();
        if (childEnded && !drainUntil) {
            // Whatever it left running in its group goes with it.
            child.killGroup();
            drainUntil = Clock::now() + kDrainAfterExit;
        }
        // Tested before the deadline, so a child that has ended with both pipes read out counts as
        // finished even if the time is now up.
        if (!outOpen && !errOpen && childEnded) break;
        auto now = Clock::now();
        if (now >= run.deadline) {
            outcome.end = ChildOutcome::End::TimedOut;
            break;
        }
        // Checked at every turn; a turn waits at most 100 ms.
        if (run.cancel.stop_requested()) {
            outcome.end = ChildOutcome::End::Cancelled;
            break;
        }
        if (drainUntil && now >= *drainUntil) break;

        pollfd fds[2];
        nfds_t count = 0;
        if (outOpen) fds[count++] = {out->first.get(), POLLIN, 0};
        if (errOpen) fds[count++] = {err->first.get(), POLLIN, 0};
        auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(run.deadline - now).count();
        // With 0.4 ms left the cast gives 0, which is raised to 1 so that the loop does not spin;
        // 250 ms becomes 100. With both pipes closed, poll is merely a sleep of at most 20 ms
        // between looks at the child.
        wait = std::clamp<long long>(wait, 1, count == 0 ? 20 : 100);
        int ready = ::poll(fds, count, static_cast<int>(wait));
        if (ready < 0) {
            if (errno == EINTR) continue;
            outcome.end = ChildOutcome::End::ReadFailed;
            outcome.readError = errnoError("poll", errno).message();
            break;
        }
        for (nfds_t i = 0; i < count && !stopped; ++i) {
            // A closed write end may show as POLLHUP without POLLIN, so any event leads to a read,
            // which returns 0 at the end.
            if (fds[i].revents == 0) continue;
            const bool isOut = outOpen && fds[i].fd == out->first.get();
            ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (got < 0) {
                outcome.end = ChildOutcome::End::ReadFailed;
                outcome.readError = errnoError("read", errno).message();
                stopped = true;
                break;
            }
            std::string_view chunk(buffer, static_cast<size_t>(got));
            if (isOut) {
                if (got == 0) {
                    outOpen = false;
                    if (!lines.finish(onLine)) {
                        outcome.end = ChildOutcome::End::Stopped;
                        stopped = true;
                    }
                } else if (!lines.feed(chunk, onLine)) {
                    outcome.end = lines.tooLong ? ChildOutcome::End::LineTooLong : ChildOutcome::End::Stopped;
                    stopped = true;
                }
            } else if (got == 0) {
                errOpen = false;
            } else {
                errors.feed(chunk);
            }
        }
    }
    errors.finish();
    outcome.errorText = std::move(errors.text);

    // The loop leaves this value in place only after the child was seen to have ended, so info()
    // is filled in. A child that died of signal 9 gets exitCode -1.
    if (outcome.end == ChildOutcome::End::Exited) {
        const siginfo_t& info = child.info();
        if (info.si_code == CLD_EXITED) {
            outcome.exitCode = info.si_status;
            if (info.si_status != 0) outcome.exitText = fmt::format("exit status {}", info.si_status);
        } else {
            outcome.exitCode = -1;
            outcome.exitText = "signal: " + signalName(info.si_status);
        }
    }
    return outcome;
}

Result<ScratchFolder> ScratchFolder::create(std::string_view prefix) {
    std::error_code error;
    auto base = std::filesystem::temp_directory_path(error);
    if (error) base = "/tmp";
    std::string pattern = (base / (std::string(prefix) + "-XXXXXX")).string();
    // mkdtemp replaces the six X in place, so `pattern` then holds the real name.
    if (::mkdtemp(pattern.data()) == nullptr) return fail(errnoError("cannot create a scratch folder", errno));
    return ScratchFolder(pattern);
}

// The emptied source path tells the destructor of the moved-from object to delete nothing.
ScratchFolder::ScratchFolder(ScratchFolder&& other) noexcept : path_(std::exchange(other.path_, {})) {}

ScratchFolder::~ScratchFolder() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace velmora::platform
