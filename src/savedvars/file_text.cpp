#include "savedvars/file_text.hpp"

#include <algorithm>
#include <cerrno>

#include <fmt/format.h>

#include "platform/errno_error.hpp"
#include "platform/input_file.hpp"

namespace velmora::savedvars {

namespace {

// Pages are given back in steps of at least this much, to keep system calls few.
constexpr size_t kReleaseStep = size_t{1} << 20;

Error tooLarge(const std::filesystem::path& path, uint64_t maxBytes) {
    return Error(fmt::format("read {}: file is larger than {} bytes", path.string(), maxBytes));
}

}  // namespace

void FileText::release(size_t offset) {
    const size_t page = platform::PageBuffer::pageSize();
    const size_t end = std::min(offset, size_) / page * page;
    if (end < buffer_.released() + kReleaseStep) return;
    buffer_.releaseBefore(end);
}

Result<FileText> readFileText(const std::filesystem::path& path, uint64_t maxBytes) {
    auto file = platform::InputFile::open(path);
    if (!file) return fail(std::move(file.error()));
    if (file->sizeAtOpening() > maxBytes) return fail(tooLarge(path, maxBytes));

    FileText text;
    auto& buffer = text.buffer_;
    if (!buffer.reserve(static_cast<size_t>(file->sizeAtOpening()))) {
        return fail(platform::errnoError("read", path, ENOMEM));
    }
    for (;;) {
        if (text.size_ == buffer.capacity()) {
            // The file may have grown since it was opened (the game is
            // writing it). Probe before growing: doubling a full buffer for
            // nothing would double the memory a large file takes.
            char probe = 0;
            auto more = file->read(&probe, 1);
            if (!more) return fail(std::move(more.error()));
            if (*more == 0) break;
            if (text.size_ >= maxBytes) return fail(tooLarge(path, maxBytes));
            if (!buffer.reserve(std::min<uint64_t>(maxBytes, buffer.capacity() * uint64_t{2}))) {
                return fail(platform::errnoError("read", path, ENOMEM));
            }
            buffer.data()[text.size_++] = probe;
            continue;
        }
        auto n = file->read(buffer.data() + text.size_, buffer.capacity() - text.size_);
        if (!n) return fail(std::move(n.error()));
        if (*n == 0) break;
        text.size_ += *n;
    }
    if (text.size_ > maxBytes) return fail(tooLarge(path, maxBytes));
    return text;
}

}  // namespace velmora::savedvars
