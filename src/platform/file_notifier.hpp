#pragma once
// File-change notifications on folders (inotify on Linux), behind a small
// interface so the watcher's logic stays platform-free.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/result.hpp"

namespace velmora::platform {

struct FileEvent {
    std::filesystem::path path;  // folder joined with the entry's name
    bool createdOrWritten = false;
};

class FileNotifier {
public:
    virtual ~FileNotifier() = default;
    virtual Status addFolder(const std::filesystem::path& folder) = 0;
    virtual void removeFolder(const std::filesystem::path& folder) = 0;
    // Delivers events and errors until wake() is called; returns afterwards.
    virtual void run(const std::function<void(const FileEvent&)>& onEvent,
                     const std::function<void(const Error&)>& onError) = 0;
    // Ends run() from another thread; safe to call before run() starts.
    virtual void wake() = 0;
};

Result<std::unique_ptr<FileNotifier>> createFileNotifier();

}  // namespace velmora::platform
