/*
 * Reads and writes whole files and makes folders, with errors taken from errno. A durable write
 * never touches the target while bytes are still being written: writeDurably fills a temporary
 * beside it, syncs and closes that, gives it the final name, then syncs the folder. A reader
 * therefore sees the old content or the new, not a half. writeFileDurably and replaceFile take the
 * place of an existing file, while createFileDurably leaves one alone and returns false.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "platform/errno_error.hpp"
#include "platform/files.hpp"
#include "platform/unique_fd.hpp"

namespace velmora::platform {
namespace {

namespace fs = std::filesystem;

enum class Publish { Replace, KeepExisting };

// An error of 0 means success; the step tells apart failures that share an errno value.
struct WriteOutcome {
    int error = 0;
    WriteStep step = WriteStep::Write;
};

// Same folder, so the rename stays on one file system; pid and counter keep
// two writers (or two windows) from sharing a temporary.
fs::path temporaryBeside(const fs::path& file) {
    // For "a.txt" in process 123 the first name is ".a.txt.123.0.tmp", the next
    // ".a.txt.123.1.tmp".
    static std::atomic<unsigned> counter{0};
    return file.parent_path() / ("." + file.filename().string() + "." + std::to_string(::getpid()) + "." +
                                 std::to_string(counter.fetch_add(1)) + ".tmp");
}

bool faulted(const WriteFault& fault, WriteStep step) {
    return fault && fault(step);
}

WriteOutcome writeDurably(const fs::path& file, std::string_view content, const DurableWriteOptions& options,
                          Publish publish) {
    // A temporary a crashed run left under the same name is passed over.
    constexpr int kAttempts = 16;
    fs::path temporary;
    UniqueFd fd;
    int openError = 0;
    for (int attempt = 0; attempt < kAttempts && !fd.valid(); ++attempt) {
        temporary = temporaryBeside(file);
        fd = UniqueFd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, options.mode));
        openError = fd.valid() ? 0 : errno;
        // Only a taken name is worth another try, and the counter then gives a new one; any other
        // error would come back.
        if (openError != EEXIST) break;
    }
    if (!fd.valid()) return {openError, WriteStep::Write};

    auto discard = [&](int error, WriteStep step) {
        ::unlink(temporary.c_str());
        // The error arrives as an argument, so errno has been read before unlink can change it.
        return WriteOutcome{error, step};
    };
    if (faulted(options.fault, WriteStep::Write)) {
        (void)writeAll(fd.get(), content.substr(0, content.size() / 2));
        return discard(ENOSPC, WriteStep::Write);
    }
    if (int error = writeAll(fd.get(), content); error != 0) return discard(error, WriteStep::Write);
    // Must come before the rename: otherwise a power cut could leave the final name on a file
    // whose data never reached the disk.
    if (::fsync(fd.get()) != 0) return discard(errno, WriteStep::Write);
    if (fd.close() != 0) return discard(errno, WriteStep::Write);
    if (faulted(options.fault, WriteStep::Rename)) return discard(EIO, WriteStep::Rename);

    if (publish == Publish::Replace) {
        if (::rename(temporary.c_str(), file.c_str()) != 0) return discard(errno, WriteStep::Rename);
    } else {
        // A link, unlike a rename, refuses to take the place of an existing file.
        const int linked = ::link(temporary.c_str(), file.c_str());
        // Saved at once, because the unlink below may overwrite errno.
        const int linkError = linked == 0 ? 0 : errno;
        ::unlink(temporary.c_str());
        if (linked != 0) return {linkError, WriteStep::Rename};
    }
    // The new name is an entry in the folder, which needs a sync of its own to last. A failure
    // here is not reported, as the file is already in place.
    syncFolder(file.parent_path());
    return {};
}

}  // namespace

int writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return errno;
        // Treated as an error, since repeating a write that makes no progress could loop forever.
        if (written == 0) return EIO;
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return 0;
}

// Returns 0 or an errno value, and sets failedAt only on failure. "/a/b" is tried as "/", "/a" and
// "/a/b"; a part that exists is fine if it is a folder or a link to one, while a plain file in the
// way gives ENOTDIR.
int makeFolders(const fs::path& folder, mode_t mode, fs::path& failedAt) {
    fs::path partial;
    for (const auto& part : folder) {
        partial /= part;
        if (::mkdir(partial.c_str(), mode) == 0) continue;
        const int error = errno;
        struct stat info {};
        if (error == EEXIST && ::stat(partial.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
        failedAt = partial;
        return error == EEXIST ? ENOTDIR : error;
    }
    return 0;
}

Status keepToOwner(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return {};
        return fail(errnoError("cannot read the mode of", path, errno));
    }
    // chmod follows links, so it would change the target and not the link.
    if (S_ISLNK(info.st_mode)) return {};
    // Drops the group and other bits and keeps the rest: 0644 becomes 0600, 0755 becomes 0700.
    const mode_t wanted = info.st_mode & 07700;
    if ((info.st_mode & 07777) == wanted) return {};
    if (::chmod(path.c_str(), wanted) != 0) return fail(errnoError("cannot restrict", path, errno));
    return {};
}

void syncFolder(const fs::path& folder) {
    // A bare file name has an empty parent path, which stands for the current folder.
    UniqueFd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid()) ::fsync(fd.get());
}

Status writeFileDurably(const fs::path& file, std::string_view content, const DurableWriteOptions& options) {
    const auto outcome = writeDurably(file, content, options, Publish::Replace);
    if (outcome.error != 0) return fail(errnoError("cannot write", file, outcome.error));
    return {};
}

Result<bool> createFileDurably(const fs::path& file, std::string_view content,
                               const DurableWriteOptions& options) {
    const auto outcome = writeDurably(file, content, options, Publish::KeepExisting);
    // The step matters: EEXIST from the Write step means that no free temporary name was found,
    // not that the file exists.
    if (outcome.error == EEXIST && outcome.step == WriteStep::Rename) return false;
    if (outcome.error != 0) return fail(errnoError("cannot write", file, outcome.error));
    return true;
}

int replaceFile(const fs::path& file, std::string_view content) {
    return writeDurably(file, content, {}, Publish::Replace).error;
}

Result<std::string> readWholeFile(const fs::path& file, int64_t limit) {
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return fail(errnoError("cannot read", file, errno));
    struct stat info {};
    // Asks the open descriptor, not the path, so the checks hold for the very file that is read.
    if (::fstat(fd.get(), &info) != 0) return fail(errnoError("cannot read", file, errno));
    const auto refused = [&](std::string_view why) {
        return fail("cannot read " + file.string() + ": " + std::string(why));
    };
    if (!S_ISREG(info.st_mode)) return refused("not a file");
    const auto tooLarge = "larger than " + std::to_string(limit) + " bytes";
    if (info.st_size > limit) return refused(tooLarge);
    std::string bytes;
    bytes.reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return fail(errnoError("cannot read", file, errno));
        if (got == 0) break;
        bytes.append(buffer, static_cast<size_t>(got));
        // The file may grow while it is read (the game writing it).
        if (static_cast<int64_t>(bytes.size()) > limit) return refused(tooLarge);
    }
    return bytes;
}

}  // namespace velmora::platform
