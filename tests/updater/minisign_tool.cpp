/*
 * Runs the minisign command line tool to create keys and sign test data. Each MinisignKeys object
 * works in its own folder, where the key pair, payload and signature have fixed names, so a
 * further sign() replaces the previous files.
 */
#include "minisign_tool.hpp"
#include "support/temp_dir.hpp"

#include <cerrno>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmora::testing {
namespace {

}  // namespace

int runQuietly(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    // The pointers refer to the strings in `all`, which must stay unchanged until exec; execvp
    // also needs the closing null.
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // All three streams go to /dev/null. If execvp returns, the child leaves with 127, which
        // the parent sees as a nonzero status.
        int devNull = ::open("/dev/null", O_RDWR);
        ::dup2(devNull, 0);
        ::dup2(devNull, 1);
        ::dup2(devNull, 2);
        ::execvp(program.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        // A signal may interrupt the wait, and then it is simply repeated.
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

MinisignKeys::MinisignKeys(const std::filesystem::path& folder) : folder_(folder) {
    std::filesystem::create_directories(folder_);
    // -W creates the key without a password, so nothing prompts, and -f overwrites an existing
    // pair.
    ok_ = runQuietly("minisign", {"-G", "-W", "-f", "-p", (folder_ / "key.pub").string(), "-s",
                                  (folder_ / "key.sec").string()}) == 0;
}

std::string MinisignKeys::publicKeyFile() const { return readFile(folder_ / "key.pub"); }

std::string MinisignKeys::publicKeyLine() const {
    std::string file = publicKeyFile();
    auto start = file.find('\n') + 1;
    auto end = file.find('\n', start);
    return file.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string MinisignKeys::sign(const std::string& data, bool legacy, const std::string& trustedComment) const {
    auto payload = folder_ / "payload";
    auto signature = folder_ / "payload.minisig";
    // Removing the old signature ensures that the text read below comes from this call.
    std::filesystem::remove(signature);
    {
        // The inner block closes the stream, so the payload is completely written before minisign
        // reads it.
        std::ofstream out(payload, std::ios::binary | std::ios::trunc);
        out << data;
    }
    std::vector<std::string> args{"-S", "-s", (folder_ / "key.sec").string(), "-m", payload.string(), "-x",
                                  signature.string(), "-t", trustedComment};
    if (legacy) args.push_back("-l");
    if (runQuietly("minisign", args) != 0) return {};
    return readFile(signature);
}

}  // namespace velmora::testing
