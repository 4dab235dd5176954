#include "support/temp_dir.hpp"

#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>

#include <stdlib.h>

#include "core/log.hpp"

namespace velmora::testing {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::write(const std::filesystem::path& relative, std::string_view content) const {
    auto full = path_ / relative;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    return full;
}

void isolateUserFolders(const std::filesystem::path& root) {
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("APPDATA");
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct LogCapture::State {
    mutable std::mutex mutex;
    std::string text;
};

LogCapture::LogCapture() : state_(new State) {
    log::setTestSink(
        [](std::string_view line, void* user) {
            auto* state = static_cast<State*>(user);
            std::lock_guard lock(state->mutex);
            state->text.append(line);
            if (line.empty() || line.back() != '\n') state->text.push_back('\n');
        },
        state_);
}

LogCapture::~LogCapture() {
    log::setTestSink(nullptr, nullptr);
    delete state_;
}

std::string LogCapture::text() const {
    std::lock_guard lock(state_->mutex);
    return state_->text;
}

bool LogCapture::contains(std::string_view needle) const { return text().find(needle) != std::string::npos; }

}  // namespace velmora::testing
