#include "savedvars/reader.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "core/log.hpp"
#include "core/text.hpp"
#include "savedvars/convert.hpp"
#include "savedvars/literal_reader.hpp"
#include "savedvars/lua_evaluation.hpp"

namespace velmora::savedvars {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

std::unexpected<Error> systemError(std::string_view operation, const std::filesystem::path& path, int error) {
    return fail(fmt::format("{} {}: {}", operation, path.string(), std::strerror(error)));
}

}  // namespace

Result<std::string> readFileText(const std::filesystem::path& path, uint64_t maxBytes) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) return systemError("open", path, errno);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return systemError("stat", path, errno);
    if (S_ISDIR(info.st_mode)) return systemError("read", path, EISDIR);
    if (info.st_size > 0 && static_cast<uint64_t>(info.st_size) > maxBytes) {
        return fail(fmt::format("read {}: file is larger than {} bytes", path.string(), maxBytes));
    }

    std::string text;
    text.resize(info.st_size > 0 ? static_cast<size_t>(info.st_size) : 0);
    size_t filled = 0;
    for (;;) {
        if (filled == text.size()) {
            // The file may have grown since fstat (the game is writing it).
            // Probe before growing: doubling a full buffer for nothing would
            // double the memory a large file takes.
            char probe = 0;
            ssize_t more = ::read(file.get(), &probe, 1);
            if (more == 0) break;
            if (more < 0 && errno == EINTR) continue;
            if (more < 0) return systemError("read", path, errno);
            if (text.size() >= maxBytes) {
                return fail(fmt::format("read {}: file is larger than {} bytes", path.string(), maxBytes));
            }
            text.resize(std::min<uint64_t>(maxBytes, std::max<size_t>(4096, text.size() * 2)));
            text[filled++] = probe;
            continue;
        }
        ssize_t n = ::read(file.get(), text.data() + filled, text.size() - filled);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return systemError("read", path, errno);
        }
        filled += static_cast<size_t>(n);
    }
    text.resize(filled);
    return text;
}

Status checkSavedVariablesText(std::string_view text) {
    if (text.empty()) return fail("SavedVariables file is empty - log into WoW and type /orvane to sync");
    if (text.find("VelmoraDB") == std::string_view::npos) {
        return fail("file does not contain VelmoraDB - may be corrupted");
    }
    const std::string_view trimmed = velmora::text::trim(text);
    if (!trimmed.empty() && trimmed.back() != '}') {
        log::line("Warning: SavedVariables file may be truncated (doesn't end with })");
    }
    return {};
}

Result<model::AccountData> ParseSavedVariables(const std::filesystem::path& path) {
    return ParseSavedVariables(path, ReaderLimits{});
}

Result<model::AccountData> ParseSavedVariables(const std::filesystem::path& path, const ReaderLimits& limits) {
    auto text = readFileText(path, limits.maxFileBytes);
    if (!text) return failWrapped("failed to read file", std::move(text.error()));
    if (auto checked = checkSavedVariablesText(*text); !checked) return fail(std::move(checked.error()));

    // The form the game writes needs no interpreter; anything else runs in the sandbox.
    if (auto literal = readLiteralGlobal(*text, "VelmoraDB")) return convertVelmoraDB(literal->root);

    auto evaluation = LuaEvaluation::run(*text, path.filename().string(), limits);
    if (!evaluation) return failWrapped(kEvaluationFailed, std::move(evaluation.error()));
    return evaluation->toAccountData("VelmoraDB");
}

}  // namespace velmora::savedvars
