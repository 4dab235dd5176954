#include "updater/replace.hpp"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "core/log.hpp"
#include "platform/errno_error.hpp"
#include "platform/files.hpp"
#include "platform/unique_fd.hpp"

namespace velmora::updater {
namespace {

namespace fs = std::filesystem;

using platform::errnoError;
using UniqueFd = platform::UniqueFd;

Status writeDurably(const fs::path& path, std::string_view contents) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755));
    if (fd.get() < 0) return fail(errnoError("open", path, errno));
    if (int error = platform::writeAll(fd.get(), contents); error != 0) return fail(errnoError("write", path, error));
    // The creation mode is filtered by the umask; the new executable must run.
    if (::fchmod(fd.get(), 0755) != 0) return fail(errnoError("chmod", path, errno));
    if (::fsync(fd.get()) != 0) return fail(errnoError("fsync", path, errno));
    if (fd.close() != 0) return fail(errnoError("close", path, errno));
    return {};
}

}  // namespace

Status replaceExecutable(const fs::path& target, std::string_view contents) {
    return detail::replaceExecutable(target, contents, &::rename);
}

Status detail::replaceExecutable(const fs::path& target, std::string_view contents, RenameFunction rename) {
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    const std::string name = target.filename().string();
    const fs::path newPath = folder / fmt::format(".{}.new", name);
    const fs::path oldPath = folder / fmt::format(".{}.old", name);

    if (auto written = writeDurably(newPath, contents); !written) {
        ::unlink(newPath.c_str());
        return failWrapped("failed to write new executable", written.error());
    }

    if (::unlink(oldPath.c_str()) != 0 && errno != ENOENT) {
        log::info("[Updater] Warning: could not remove {}: {}", oldPath.string(), std::strerror(errno));
    }
    if (rename(target.c_str(), oldPath.c_str()) != 0) {
        Error moveAside = errnoError("rename", target, errno);
        ::unlink(newPath.c_str());
        return failWrapped("failed to move the running executable aside", moveAside);
    }
    if (rename(newPath.c_str(), target.c_str()) != 0) {
        Error install = errnoError("rename", newPath, errno);
        if (rename(oldPath.c_str(), target.c_str()) != 0) {
            Error restore = errnoError("rename", oldPath, errno);
            return fail(fmt::format("failed to put the new executable in place: {}; failed to restore the old "
                                    "executable: {}",
                                    install.message(), restore.message()));
        }
        ::unlink(newPath.c_str());
        return failWrapped("failed to put the new executable in place", install);
    }
    platform::syncFolder(folder);

    // The running process keeps its open image; the name can go.
    if (::unlink(oldPath.c_str()) != 0) {
        log::info("[Updater] Warning: could not remove {}: {}", oldPath.string(), std::strerror(errno));
    }
    return {};
}

}  // namespace velmora::updater
