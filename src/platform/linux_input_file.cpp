/*
 * Opens a file for reading and hands out its bytes piece by piece, noting the size it had when
 * opened. An InputFile owns its descriptor; moving passes it on and leaves -1 behind, so just one
 * object closes it.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/errno_error.hpp"
#include "platform/input_file.hpp"
#include "platform/unique_fd.hpp"

namespace velmora::platform {

Result<InputFile> InputFile::open(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(errnoError("open", path, errno));
    InputFile file(fd, path, 0);  // closes the descriptor on every failure below
    struct stat info {};
    if (::fstat(fd, &info) != 0) return fail(errnoError("stat", path, errno));
    // Linux lets a folder be opened for reading and fails only at the first read, so it is turned
    // away here.
    if (S_ISDIR(info.st_mode)) return fail(errnoError("read", path, EISDIR));
    file.sizeAtOpening_ = info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0;
    return file;
}

InputFile::InputFile(InputFile&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)),
      path_(std::move(other.path_)),
      sizeAtOpening_(other.sizeAtOpening_) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
    if (this != &other) {
        // If this holds 5 and other holds 7, this ends up with 7, other with -1, and `closing`
        // takes 5 to close it.
        UniqueFd closing(static_cast<int>(std::exchange(handle_, std::exchange(other.handle_, -1))));
        path_ = std::move(other.path_);
        sizeAtOpening_ = other.sizeAtOpening_;
    }
    return *this;
}

InputFile::~InputFile() { UniqueFd closing(static_cast<int>(handle_)); }

Result<size_t> InputFile::read(char* into, size_t capacity) {
    // A signal merely repeats the read. A result of 0 means end of file.
    for (;;) {
        const ssize_t n = ::read(static_cast<int>(handle_), into, capacity);
        if (n >= 0) return static_cast<size_t>(n);
        if (errno != EINTR) return fail(errnoError("read", path_, errno));
    }
}

}  // namespace velmora::platform
