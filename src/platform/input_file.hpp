#pragma once
// A file opened for reading from front to back; closed when its owner goes.

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "core/result.hpp"

namespace velmora::platform {

class InputFile {
public:
    // Fails as "open <path>: <reason>" or "stat <path>: <reason>"; a folder
    // fails as "read <path>: Is a directory", as reading it would.
    static Result<InputFile> open(const std::filesystem::path& path);

    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&& other) noexcept;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    // The size when it was opened; 0 when the system names none (a pipe). The
    // file may grow while it is read.
    uint64_t sizeAtOpening() const { return sizeAtOpening_; }

    // Up to `capacity` bytes into `into`: how many were read, 0 at the end.
    // Fails as "read <path>: <reason>".
    Result<size_t> read(char* into, size_t capacity);

private:
    InputFile(std::intptr_t handle, std::filesystem::path path, uint64_t size)
        : handle_(handle), path_(std::move(path)), sizeAtOpening_(size) {}

    std::intptr_t handle_;  // the system's handle: a file descriptor here
    std::filesystem::path path_;
    uint64_t sizeAtOpening_ = 0;
};

}  // namespace velmora::platform
