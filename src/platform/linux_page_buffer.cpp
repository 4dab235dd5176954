/*
 * Owns a range of anonymous memory pages that can grow, possibly moving to another address, and
 * whose front can be handed back while the range stays mapped. released_ marks how far that has
 * gone.
 */
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "platform/page_buffer.hpp"

namespace velmora::platform {
namespace {

size_t roundUpToPage(size_t bytes) {
    // With 4096-byte pages, 5000 becomes 9095 / 4096 = 2 pages, so 8192, while 4096 stays 4096.
    return (bytes + PageBuffer::pageSize() - 1) / PageBuffer::pageSize() * PageBuffer::pageSize();
}

}  // namespace

size_t PageBuffer::pageSize() {
    static const size_t size = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

PageBuffer::PageBuffer(PageBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      capacity_(std::exchange(other.capacity_, 0)),
      released_(std::exchange(other.released_, 0)) {}

PageBuffer& PageBuffer::operator=(PageBuffer&& other) noexcept {
    if (this != &other) {
        if (data_ != nullptr) ::munmap(data_, capacity_);
        data_ = std::exchange(other.data_, nullptr);
        capacity_ = std::exchange(other.capacity_, 0);
        released_ = std::exchange(other.released_, 0);
    }
    return *this;
}

PageBuffer::~PageBuffer() {
    if (data_ != nullptr) ::munmap(data_, capacity_);
}

bool PageBuffer::reserve(size_t capacity) {
    capacity = roundUpToPage(std::max<size_t>(capacity, 1));
    // mremap keeps the contents but may move them, so pointers into the old range must be fetched
    // again. On failure the old range stays as it was.
    void* memory = data_ == nullptr
                       ? ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                       : ::mremap(data_, capacity_, capacity, MREMAP_MAYMOVE);
    if (memory == MAP_FAILED) return false;
    data_ = static_cast<char*>(memory);
    capacity_ = capacity;
    return true;
}

void PageBuffer::releaseBefore(size_t offset) {
    // Rounds down to keep the page that holds offset: 10000 gives 8192 with 4096-byte pages.
    const size_t end = std::min(offset, capacity_) / pageSize() * pageSize();
    if (end <= released_) return;
    // Anonymous private pages: dropping them frees the memory at once.
    if (::madvise(data_ + released_, end - released_, MADV_DONTNEED) == 0) released_ = end;
}

}  // namespace velmora::platform
