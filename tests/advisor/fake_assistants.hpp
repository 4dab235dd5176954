#pragma once
// Stand-ins for the command-line assistants: small shell scripts in a
// temporary folder that becomes the whole PATH while the object lives.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "support/temp_dir.hpp"

namespace velmora::testing {

class FakeAssistants {
public:
    FakeAssistants() {
        if (const char* old = std::getenv("PATH")) oldPath_ = old;
        if (const char* old = std::getenv("HOME")) oldHome_ = old;
        ::setenv("PATH", (dir_.path() / "bin").c_str(), 1);
        ::setenv("HOME", home().c_str(), 1);
        std::filesystem::create_directories(dir_.path() / "bin");
        std::filesystem::create_directories(home());
    }
    ~FakeAssistants() {
        restore("PATH", oldPath_);
        restore("HOME", oldHome_);
    }
    FakeAssistants(const FakeAssistants&) = delete;
    FakeAssistants& operator=(const FakeAssistants&) = delete;

    // Installs `name` as a /bin/sh script with this body.
    void install(std::string_view name, std::string_view body) const {
        auto path = dir_.write(std::filesystem::path("bin") / name, "#!/bin/sh\n" + std::string(body) + "\n");
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }
    // A script that prints these lines (single-quoted for the shell) and exits 0.
    void printing(std::string_view name, std::initializer_list<std::string_view> lines) const {
        std::string body;
        for (auto line : lines) body += "printf '%s\\n' '" + std::string(line) + "'\n";
        install(name, body);
    }
    std::filesystem::path home() const { return dir_.path() / "home"; }
    std::filesystem::path file(std::string_view name) const { return dir_.path() / name; }
    const std::filesystem::path& root() const { return dir_.path(); }

private:
    static void restore(const char* name, const std::optional<std::string>& value) {
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    TempDir dir_;
    std::optional<std::string> oldPath_;
    std::optional<std::string> oldHome_;
};

}  // namespace velmora::testing
