#include "phases/atomic_file.hpp"

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include "platform/unique_fd.hpp"

namespace velmora::phases {
namespace {

using FileDescriptor = platform::UniqueFd;

std::unexpected<Error> systemError(std::string_view action, const std::filesystem::path& path, int error) {
    return fail(fmt::format("{} {}: {}", action, path.string(), std::strerror(error)));
}

// 0 or the errno of the failing write.
int writeAll(int fd, std::string_view content) {
    while (!content.empty()) {
        ssize_t written = ::write(fd, content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        content.remove_prefix(static_cast<size_t>(written));
    }
    return 0;
}

std::filesystem::path temporaryName(const std::filesystem::path& file) {
    static std::atomic<unsigned> counter{0};
    auto name = fmt::format(".{}.{}.{}.tmp", file.filename().string(), ::getpid(), counter.fetch_add(1));
    return file.parent_path() / name;
}

// Best effort: makes the rename itself survive a power loss.
void syncFolder(const std::filesystem::path& folder) {
    FileDescriptor fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid()) ::fsync(fd.get());
}

}  // namespace

Status createFolders(const std::filesystem::path& folder) {
    std::filesystem::path partial;
    for (const auto& part : folder) {
        partial /= part;
        if (part.empty() || part == "/" || part == "." || part == "..") continue;
        if (::mkdir(partial.c_str(), 0755) == 0 || errno == EEXIST) continue;
        return systemError("cannot create folder", partial, errno);
    }
    struct stat info {};
    if (!folder.empty() && (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))) {
        return fail(fmt::format("cannot create folder {}: not a folder", folder.string()));
    }
    return {};
}

Status writeFileAtomically(const std::filesystem::path& file, std::string_view content) {
    auto temporary = temporaryName(file);
    FileDescriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!fd.valid()) return systemError("cannot write", file, errno);

    auto discard = [&](int error) {
        ::unlink(temporary.c_str());
        return systemError("cannot write", file, error);
    };
    if (int error = writeAll(fd.get(), content); error != 0) return discard(error);
    if (::fsync(fd.get()) != 0) return discard(errno);
    if (fd.close() != 0) return discard(errno);
    if (::rename(temporary.c_str(), file.c_str()) != 0) return discard(errno);
    syncFolder(file.parent_path());
    return {};
}

}  // namespace velmora::phases
