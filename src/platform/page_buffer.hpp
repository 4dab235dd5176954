#pragma once
// Memory in whole pages taken straight from the system. It grows keeping its
// bytes, and its first pages can be given back while the rest stays in use,
// so a large text that is read once from front to back is never held whole.

#include <cstddef>

namespace velmora::platform {

class PageBuffer {
public:
    PageBuffer() = default;
    PageBuffer(PageBuffer&& other) noexcept;
    PageBuffer& operator=(PageBuffer&& other) noexcept;
    PageBuffer(const PageBuffer&) = delete;
    PageBuffer& operator=(const PageBuffer&) = delete;
    ~PageBuffer();

    static size_t pageSize();

    char* data() const { return data_; }
    size_t capacity() const { return capacity_; }
    // Bytes given back so far, a whole number of pages from the start.
    size_t released() const { return released_; }

    // At least `capacity` bytes (a whole number of pages, one at the least),
    // the bytes held so far kept; false when the system has no memory for it.
    bool reserve(size_t capacity);
    // Gives the pages before `offset` (rounded down to a page) back to the
    // system. They read as zeros from then on.
    void releaseBefore(size_t offset);

private:
    char* data_ = nullptr;
    size_t capacity_ = 0;
    size_t released_ = 0;
};

}  // namespace velmora::platform
