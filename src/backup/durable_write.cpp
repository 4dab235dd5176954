#include "backup/durable_write.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/files.hpp"
#include "platform/unique_fd.hpp"

namespace velmora::backup {
namespace {

std::unexpected<Error> systemError(std::string_view action, const std::filesystem::path& path, int error) {
    return fail(fmt::format("{} {}: {}", action, path.string(), std::strerror(error)));
}

bool faulted(const WriteFault& fault, WriteStep step) {
    return fault && fault(step);
}

}  // namespace

// platform::replaceFile does the same steps; this one has the fault hook that
// proves an interrupted restore leaves the old file whole.
Status writeFileDurably(const std::filesystem::path& file, std::string_view bytes, const WriteFault& fault) {
    static std::atomic<unsigned> counter{0};
    const auto temporary = file.parent_path() / fmt::format(".{}.{}.{}.tmp", file.filename().string(),
                                                            ::getpid(), counter.fetch_add(1));
    platform::UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!fd.valid()) return systemError("cannot create", temporary, errno);
    auto discard = [&](std::string_view action, int error) {
        ::unlink(temporary.c_str());
        return systemError(action, file, error);
    };
    if (faulted(fault, WriteStep::Write)) {
        (void)platform::writeAll(fd.get(), bytes.substr(0, bytes.size() / 2));
        return discard("cannot write", ENOSPC);
    }
    if (int error = platform::writeAll(fd.get(), bytes); error != 0) return discard("cannot write", error);
    if (::fsync(fd.get()) != 0) return discard("cannot write", errno);
    if (fd.close() != 0) return discard("cannot write", errno);
    if (faulted(fault, WriteStep::Rename)) return discard("cannot replace", EIO);
    if (::rename(temporary.c_str(), file.c_str()) != 0) return discard("cannot replace", errno);
    platform::syncFolder(file.parent_path());
    return {};
}

Result<std::string> readWholeFile(const std::filesystem::path& file, int64_t limit) {
    platform::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return systemError("cannot read", file, errno);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return systemError("cannot read", file, errno);
    if (!S_ISREG(info.st_mode)) return fail(fmt::format("cannot read {}: not a file", file.string()));
    if (info.st_size > limit) {
        return fail(fmt::format("cannot read {}: larger than {} bytes", file.string(), limit));
    }
    std::string bytes;
    bytes.reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return systemError("cannot read", file, errno);
        if (got == 0) break;
        bytes.append(buffer, static_cast<size_t>(got));
        if (static_cast<int64_t>(bytes.size()) > limit) {
            return fail(fmt::format("cannot read {}: larger than {} bytes", file.string(), limit));
        }
    }
    return bytes;
}

}  // namespace velmora::backup
