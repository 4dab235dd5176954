/*
 * Reports files created or written in watched folders, using inotify. run blocks its thread in
 * poll on two descriptors, the inotify queue and an eventfd; wake writes to the second to make run
 * return. dispatch cuts each block read from the queue into records and uses folders_ to turn a
 * watch number back into a path. The mutex guards that map, so folders can be added and removed
 * while run is at work.
 */
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "platform/errno_error.hpp"
#include "platform/file_notifier.hpp"
#include "platform/unique_fd.hpp"

namespace velmora::platform {
namespace {

// What is watched is what counts as a change; the kernel also reports events
// nobody asked for (a watch removed, the queue overflowing).
constexpr uint32_t kChangeMask = IN_CREATE | IN_MODIFY | IN_MOVED_TO | IN_CLOSE_WRITE;

class InotifyNotifier final : public FileNotifier {
public:
    InotifyNotifier(UniqueFd inotifyFd, UniqueFd wakeFd) : inotify_(std::move(inotifyFd)), wake_(std::move(wakeFd)) {}

    Status addFolder(const std::filesystem::path& folder) override {
        // IN_ONLYDIR makes the call fail for anything but a folder. Adding a watched folder again
        // gives the same number, so its entry is overwritten and not doubled.
        int wd = inotify_add_watch(inotify_.get(), folder.c_str(), kChangeMask | IN_ONLYDIR);
        if (wd < 0) return std::unexpected(Error(std::strerror(errno)));
        std::lock_guard lock(mutex_);
        folders_[wd] = folder;
        return {};
    }

    void removeFolder(const std::filesystem::path& folder) override {
        std::lock_guard lock(mutex_);
        for (auto it = folders_.begin(); it != folders_.end(); ++it) {
            // Paths are compared as written, so the folder must be named the way addFolder got it.
            if (it->second != folder) continue;
            inotify_rm_watch(inotify_.get(), it->first);
            folders_.erase(it);
            return;
        }
    }

    void run(const std::function<void(const FileEvent&)>& onEvent,
             const std::function<void(const Error&)>& onError) override {
        alignas(struct inotify_event) char buffer[16 * 1024];
        while (true) {
            pollfd fds[2] = {{inotify_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                onError(errnoError("poll", errno));
                return;
            }
            // The eventfd is never read, so it stays readable: a wake before run starts is not
            // lost, and a later run returns at once.
            if (fds[1].revents != 0) return;
            if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return;
            ssize_t n = ::read(inotify_.get(), buffer, sizeof buffer);
            if (n < 0) {
                if (errno == EINTR || errno == EAGAIN) continue;
                onError(errnoError("read", errno));
                return;
            }
            dispatch(buffer, static_cast<size_t>(n), onEvent, onError);
        }
    }

    void wake() override {
        uint64_t one = 1;
        [[maybe_unused]] auto written = ::write(wake_.get(), &one, sizeof one);
    }

private:
    void dispatch(const char* buffer, size_t size, const std::function<void(const FileEvent&)>& onEvent,
                  const std::function<void(const Error&)>& onError) {
        for (size_t offset = 0; offset + sizeof(inotify_event) <= size;) {
            inotify_event event;
            std::memcpy(&event, buffer + offset, sizeof event);
            const char* name = buffer + offset + sizeof(inotify_event);
            offset += sizeof(inotify_event) + event.len;
            // An overflow record belongs to no watch (its wd is -1), so it must be handled before
            // the lookup, which would drop it silently.
            if (event.mask & IN_Q_OVERFLOW) {
                onError(Error("queue or buffer overflow"));
                continue;
            }
            std::filesystem::path folder;
            {
                // The path is copied under the lock and onEvent is called after its release, so
                // the callback may itself add or remove folders without a deadlock.
                std::lock_guard lock(mutex_);
                auto it = folders_.find(event.wd);
                if (it == folders_.end()) continue;
                folder = it->second;
                // The kernel has dropped this watch, for instance because the folder was deleted.
                // After removeFolder the entry is already gone and the lookup above skips the
                // record.
                if (event.mask & IN_IGNORED) {
                    folders_.erase(it);
                    continue;
                }
            }
            if (event.len == 0) continue;  // about the folder itself
            FileEvent fileEvent;
            // The name is padded with nulls up to event.len, so a 5-letter name may come with a
            // len of 16; strnlen cuts the padding off.
            fileEvent.path = folder / std::string(name, strnlen(name, event.len));
            fileEvent.createdOrWritten = (event.mask & kChangeMask) != 0;
            onEvent(fileEvent);
        }
    }

    UniqueFd inotify_;
    UniqueFd wake_;
    std::mutex mutex_;
    std::map<int, std::filesystem::path> folders_;
};

}  // namespace

Result<std::unique_ptr<FileNotifier>> createFileNotifier() {
    UniqueFd inotifyFd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (inotifyFd.get() < 0) return std::unexpected(errnoError("inotify_init1", errno));
    UniqueFd wakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (wakeFd.get() < 0) return std::unexpected(errnoError("eventfd", errno));
    return std::make_unique<InotifyNotifier>(std::move(inotifyFd), std::move(wakeFd));
}

}  // namespace velmora::platform
