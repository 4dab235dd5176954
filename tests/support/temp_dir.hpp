#pragma once
// A fresh temporary folder per test, removed afterwards.

#include <filesystem>
#include <string>
#include <string_view>

namespace velmora::testing {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Writes `content` to path()/relative, creating parent folders.
    std::filesystem::path write(const std::filesystem::path& relative, std::string_view content) const;

private:
    std::filesystem::path path_;
};

// Points the user folders the program writes to (XDG_CONFIG_HOME and
// XDG_DATA_HOME) into `root`, and cuts the session bus and APPDATA off, so
// code under test never reaches the user's own files or key store. HOME is
// left to the caller.
void isolateUserFolders(const std::filesystem::path& root);

// The whole content of a file, byte for byte ("" when it cannot be read).
std::string readFile(const std::filesystem::path& path);

// Captures every log line written while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    std::string text() const;
    bool contains(std::string_view needle) const;

private:
    struct State;
    State* state_;
};

}  // namespace velmora::testing
