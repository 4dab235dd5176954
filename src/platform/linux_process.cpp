#include "platform/process.hpp"

#include <cerrno>
#include <climits>
#include <csignal>
#include <fstream>
#include <iterator>
#include <string_view>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include "platform/errno_error.hpp"

namespace velmora::platform {
namespace {

class Pipe {
public:
    Pipe() {
        if (::pipe2(fds_, O_CLOEXEC) != 0) fds_[0] = fds_[1] = -1;
    }
    ~Pipe() {
        closeRead();
        closeWrite();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    bool ok() const { return fds_[0] >= 0; }
    int read() const { return fds_[0]; }
    int write() const { return fds_[1]; }
    void closeRead() { closeFd(fds_[0]); }
    void closeWrite() { closeFd(fds_[1]); }

private:
    static void closeFd(int& fd) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    int fds_[2] = {-1, -1};
};

// Runs in the forked child, so only async-signal-safe calls: leaves our
// session, drops every descriptor but the standard ones and the error pipe,
// restores default signal handling and becomes `program`.
[[noreturn]] void execDetached(const char* program, char* const* argv, int errorFd) {
    ::setsid();
    if (errorFd > 3) ::close_range(3, static_cast<unsigned>(errorFd) - 1, 0);
    ::close_range(static_cast<unsigned>(errorFd) + 1, UINT_MAX, 0);
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &defaults, nullptr);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);

    ::execv(program, argv);
    int code = errno;
    [[maybe_unused]] auto written = ::write(errorFd, &code, sizeof code);
    ::_exit(127);
}

}  // namespace

Result<std::filesystem::path> currentExecutable() {
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return fail(errnoError("readlink /proc/self/exe", ec));
    // Once an update has replaced the file, the link names the original with
    // " (deleted)"; the program at the original path is the replacement.
    constexpr std::string_view deleted = " (deleted)";
    if (std::string text = path.string(); text.ends_with(deleted) && !std::filesystem::exists(path, ec)) {
        text.resize(text.size() - deleted.size());
        return std::filesystem::path(std::move(text));
    }
    return path;
}

std::vector<std::string> currentArguments() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\0', start);
        if (end == std::string::npos) end = all.size();
        arguments.emplace_back(all, start, end - start);
        start = end + 1;
    }
    if (!arguments.empty()) arguments.erase(arguments.begin());  // the program name
    return arguments;
}

Status startDetached(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
    // Everything the child needs is prepared before fork.
    std::string programText = program.string();
    std::vector<std::string> argvText;
    argvText.push_back(programText);
    argvText.insert(argvText.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& argument : argvText) argv.push_back(argument.data());
    argv.push_back(nullptr);

    Pipe errors;
    if (!errors.ok()) {
        const int error = errno;
        return fail(errnoError(fmt::format("failed to start {}: pipe", programText), error));
    }

    // Fork twice: the intermediate child exits at once, so the program is
    // adopted by init and never waits for us to reap it.
    pid_t child = ::fork();
    if (child < 0) {
        const int error = errno;
        return fail(errnoError(fmt::format("failed to start {}: fork", programText), error));
    }
    if (child == 0) {
        ::close(errors.read());
        pid_t grandchild = ::fork();
        if (grandchild == 0) execDetached(programText.c_str(), argv.data(), errors.write());
        if (grandchild < 0) {
            int code = errno;
            [[maybe_unused]] auto written = ::write(errors.write(), &code, sizeof code);
        }
        ::_exit(0);
    }
    errors.closeWrite();
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }

    // The pipe closes on a successful exec; otherwise it carries errno.
    int code = 0;
    ssize_t n;
    do {
        n = ::read(errors.read(), &code, sizeof code);
    } while (n < 0 && errno == EINTR);
    if (n == static_cast<ssize_t>(sizeof code))
        return fail(errnoError(fmt::format("failed to start {}", programText), code));
    return {};
}

}  // namespace velmora::platform
