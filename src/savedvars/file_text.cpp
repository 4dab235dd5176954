#include "savedvars/file_text.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include <fmt/format.h>

#include "platform/errno_error.hpp"
#include "platform/unique_fd.hpp"

namespace velmora::savedvars {

namespace {

// Pages are given back in steps of at least this much, to keep system calls few.
constexpr size_t kReleaseStep = size_t{1} << 20;

size_t pageSize() {
    static const size_t size = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

size_t roundUpToPage(size_t bytes) { return (bytes + pageSize() - 1) / pageSize() * pageSize(); }

}  // namespace

FileText::FileText(FileText&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      released_(std::exchange(other.released_, 0)) {}

FileText& FileText::operator=(FileText&& other) noexcept {
    if (this != &other) {
        if (data_ != nullptr) ::munmap(data_, capacity_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        released_ = std::exchange(other.released_, 0);
    }
    return *this;
}

FileText::~FileText() {
    if (data_ != nullptr) ::munmap(data_, capacity_);
}

bool FileText::reserve(size_t capacity) {
    capacity = roundUpToPage(std::max<size_t>(capacity, 1));
    void* memory = data_ == nullptr
                       ? ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                       : ::mremap(data_, capacity_, capacity, MREMAP_MAYMOVE);
    if (memory == MAP_FAILED) return false;
    data_ = static_cast<char*>(memory);
    capacity_ = capacity;
    return true;
}

void FileText::release(size_t offset) {
    const size_t end = std::min(offset, size_) / pageSize() * pageSize();
    if (end < released_ + kReleaseStep) return;
    // Anonymous private pages: dropping them frees the memory at once.
    if (::madvise(data_ + released_, end - released_, MADV_DONTNEED) == 0) released_ = end;
}

Result<FileText> readFileText(const std::filesystem::path& path, uint64_t maxBytes) {
    platform::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.valid()) return fail(platform::errnoError("open", path, errno));
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return fail(platform::errnoError("stat", path, errno));
    if (S_ISDIR(info.st_mode)) return fail(platform::errnoError("read", path, EISDIR));
    if (info.st_size > 0 && static_cast<uint64_t>(info.st_size) > maxBytes) {
        return fail(fmt::format("read {}: file is larger than {} bytes", path.string(), maxBytes));
    }

    FileText text;
    if (!text.reserve(info.st_size > 0 ? static_cast<size_t>(info.st_size) : 0)) {
        return fail(platform::errnoError("read", path, ENOMEM));
    }
    for (;;) {
        if (text.size_ == text.capacity_) {
            // The file may have grown since fstat (the game is writing it).
            // Probe before growing: doubling a full buffer for nothing would
            // double the memory a large file takes.
            char probe = 0;
            const ssize_t more = ::read(file.get(), &probe, 1);
            if (more == 0) break;
            if (more < 0 && errno == EINTR) continue;
            if (more < 0) return fail(platform::errnoError("read", path, errno));
            if (text.size_ >= maxBytes) {
                return fail(fmt::format("read {}: file is larger than {} bytes", path.string(), maxBytes));
            }
            if (!text.reserve(std::min<uint64_t>(maxBytes, text.capacity_ * 2))) {
                return fail(platform::errnoError("read", path, ENOMEM));
            }
            text.data_[text.size_++] = probe;
            continue;
        }
        const ssize_t n = ::read(file.get(), text.data_ + text.size_, text.capacity_ - text.size_);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(platform::errnoError("read", path, errno));
        }
        text.size_ += static_cast<size_t>(n);
    }
    if (text.size_ > maxBytes) {
        return fail(fmt::format("read {}: file is larger than {} bytes", path.string(), maxBytes));
    }
    return text;
}

}  // namespace velmora::savedvars
