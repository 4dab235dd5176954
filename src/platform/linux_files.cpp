#include "platform/files.hpp"

#include <atomic>
#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/unique_fd.hpp"

namespace velmora::platform {

int writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return errno;
        if (written == 0) return EIO;
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return 0;
}

int makeFolders(const std::filesystem::path& folder, mode_t mode, std::filesystem::path& failedAt) {
    std::filesystem::path partial;
    for (const auto& part : folder) {
        partial /= part;
        if (::mkdir(partial.c_str(), mode) == 0) continue;
        const int error = errno;
        struct stat info {};
        if (error == EEXIST && ::stat(partial.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
        failedAt = partial;
        return error == EEXIST ? ENOTDIR : error;
    }
    return 0;
}

void syncFolder(const std::filesystem::path& folder) {
    UniqueFd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid()) ::fsync(fd.get());
}

int replaceFile(const std::filesystem::path& file, std::string_view content) {
    // Same folder, so the rename stays on one file system; pid and counter keep
    // two writers (or two windows) from sharing a temporary.
    static std::atomic<unsigned> counter{0};
    const auto temporary = file.parent_path() / ("." + file.filename().string() + "." + std::to_string(::getpid()) +
                                                 "." + std::to_string(counter.fetch_add(1)) + ".tmp");
    UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!fd.valid()) return errno;
    auto discard = [&](int error) {
        ::unlink(temporary.c_str());
        return error;
    };
    if (int error = writeAll(fd.get(), content); error != 0) return discard(error);
    if (::fsync(fd.get()) != 0) return discard(errno);
    if (fd.close() != 0) return discard(errno);
    if (::rename(temporary.c_str(), file.c_str()) != 0) return discard(errno);
    syncFolder(file.parent_path());
    return 0;
}

}  // namespace velmora::platform
