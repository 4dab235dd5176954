/*
 * Turns a stat look-up into the FileIdentity by which two observations of a data file are
 * compared, and reads the clock its times are held against.
 */
#include <sys/stat.h>

#include <cerrno>
#include <ctime>

#include "loading/data_files.hpp"

namespace velmora::loading {
namespace {

int64_t nanoseconds(const timespec& t) { return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; }

}  // namespace

FileIdentity identityOf(const std::filesystem::path& path) {
    FileIdentity identity;
    identity.path = path;
    struct stat st {};
    // stat follows symbolic links, so a linked file is identified by its target. After a failure
    // only path and errno are set.
    if (::stat(path.c_str(), &st) != 0) {
        identity.error = errno;
        return identity;
    }
    identity.device = static_cast<uint64_t>(st.st_dev);
    identity.inode = static_cast<uint64_t>(st.st_ino);
    identity.size = static_cast<uint64_t>(st.st_size);
    identity.modifiedNs = nanoseconds(st.st_mtim);
    identity.changedNs = nanoseconds(st.st_ctim);
    return identity;
}

int64_t fileClockNowNs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now);
}

}  // namespace velmora::loading
