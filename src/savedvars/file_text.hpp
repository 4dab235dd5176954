#pragma once
// A file's bytes in memory of their own, which a reader that moves through
// them once can hand back page by page as it goes, so a large file is not
// held whole while its contents are being built up elsewhere.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <utility>

#include "core/result.hpp"
#include "platform/page_buffer.hpp"

namespace velmora::savedvars {

class FileText {
public:
    FileText() = default;
    FileText(FileText&& other) noexcept : buffer_(std::move(other.buffer_)), size_(std::exchange(other.size_, 0)) {}
    FileText& operator=(FileText&& other) noexcept {
        buffer_ = std::move(other.buffer_);
        size_ = std::exchange(other.size_, 0);
        return *this;
    }

    std::string_view view() const { return {buffer_.data(), size_}; }
    // Gives the memory of the bytes before `offset` back to the system. They
    // must not be read again: they read as zeros from then on.
    void release(size_t offset);
    // Whether any part has been given back.
    bool released() const { return buffer_.released() > 0; }

private:
    friend Result<FileText> readFileText(const std::filesystem::path& path, uint64_t maxBytes);

    platform::PageBuffer buffer_;
    size_t size_ = 0;
};

// The file's bytes; fails with the cause only ("open <path>: No such file or
// directory"), larger files than `maxBytes` are refused.
Result<FileText> readFileText(const std::filesystem::path& path, uint64_t maxBytes);

}  // namespace velmora::savedvars
