/*
 * Writes a file by filling a temporary one beside it and renaming that over the target, so readers
 * see either the old or the new content.
 */
#include "phases/atomic_file.hpp"

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>
#include "platform/files.hpp"
#include "platform/unique_fd.hpp"

namespace velmora::phases {
namespace {

using FileDescriptor = platform::UniqueFd;

std::unexpected<Error> systemError(std::string_view action, const std::filesystem::path& path, int error) {
    return fail(fmt::format("{} {}: {}", action, path.string(), std::strerror(error)));
}

// The process id keeps processes apart and the counter keeps threads apart, as in
// ".phases.json.4711.0.tmp". The name stays in the target's folder because rename cannot cross
// file systems.
std::filesystem::path temporaryName(const std::filesystem::path& file) {
    static std::atomic<unsigned> counter{0};
    auto name = fmt::format(".{}.{}.{}.tmp", file.filename().string(), ::getpid(), counter.fetch_add(1));
    return file.parent_path() / name;
}

}  // namespace

Status createFolders(const std::filesystem::path& folder) {
    std::filesystem::path failedAt;
    if (int error = platform::makeFolders(folder, 0755, failedAt); error != 0) {
        return systemError("cannot create folder", failedAt, error);
    }
    return {};
}

Status writeFileAtomically(const std::filesystem::path& file, std::string_view content) {
    auto temporary = temporaryName(file);
    FileDescriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!fd.valid()) return systemError("cannot write", file, errno);

    // Takes the error by value, so errno is read before unlink can change it.
    auto discard = [&](int error) {
        ::unlink(temporary.c_str());
        return systemError("cannot write", file, error);
    };
    if (int error = platform::writeAll(fd.get(), content); error != 0) return discard(error);
    // The flush must come before the rename, or a crash could leave the new name on incomplete
    // content.
    if (::fsync(fd.get()) != 0) return discard(errno);
    if (fd.close() != 0) return discard(errno);
    if (::rename(temporary.c_str(), file.c_str()) != 0) return discard(errno);
    platform::syncFolder(file.parent_path());
    return {};
}

}  // namespace velmora::phases
