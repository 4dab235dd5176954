/*
 * Carries SIGINT and SIGTERM from a signal handler to a callback on an ordinary thread. The
 * constructor opens a pipe and installs the handler, which finds the pipe through a process-wide
 * atomic because a handler gets no object. The thread that watch() starts polls the pipe and an
 * eventfd: a byte on the pipe runs the action, a count on the eventfd ends the thread without it.
 */
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "platform/stop_signals.hpp"

namespace velmora::platform {
namespace {

// The handler only writes a byte to this pipe (async-signal-safe); the watch
// thread does the rest. A handler, not a blocked mask, because libraries start
// threads of their own before main (WebKit's JavaScript engine does).
std::atomic<int> signalPipeWrite{-1};

void onStopSignal(int) {
    // The write may change errno, which the interrupted code could be about to read.
    int saved = errno;
    int fd = signalPipeWrite.load();
    char byte = 1;
    if (fd >= 0) [[maybe_unused]] auto written = ::write(fd, &byte, 1);
    errno = saved;
}

}  // namespace

struct StopSignals::Impl {
    int pipe[2] = {-1, -1};
    int cancel = -1;
    struct sigaction previousInt {};
    struct sigaction previousTerm {};
    std::thread watcher;
};

StopSignals::StopSignals() : impl_(std::make_unique<Impl>()) {
    // Non-blocking, so a full pipe cannot hang the handler. On failure both ends stay -1, and the
    // destructor and watch() test for that.
    if (::pipe2(impl_->pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    impl_->cancel = eventfd(0, EFD_CLOEXEC);
    signalPipeWrite.store(impl_->pipe[1]);
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &impl_->previousInt);
    sigaction(SIGTERM, &action, &impl_->previousTerm);
}

StopSignals::~StopSignals() {
    if (impl_->watcher.joinable()) {
        uint64_t one = 1;
        [[maybe_unused]] auto written = ::write(impl_->cancel, &one, sizeof one);
        impl_->watcher.join();
    }
    if (impl_->pipe[0] >= 0) {
        // The old handling returns before the pipe closes, so later signals no longer come here.
        sigaction(SIGINT, &impl_->previousInt, nullptr);
        sigaction(SIGTERM, &impl_->previousTerm, nullptr);
        signalPipeWrite.store(-1);
        ::close(impl_->pipe[0]);
        ::close(impl_->pipe[1]);
    }
    if (impl_->cancel >= 0) ::close(impl_->cancel);
}

void StopSignals::watch(std::function<void()> action) {
    if (impl_->watcher.joinable() || impl_->pipe[0] < 0 || impl_->cancel < 0) return;
    impl_->watcher = std::thread([impl = impl_.get(), action = std::move(action)] {
        pollfd fds[2] = {{impl->pipe[0], POLLIN, 0}, {impl->cancel, POLLIN, 0}};
        while (true) {
            if (::poll(fds, 2, -1) < 0) continue;
            // Tested first: when a signal and the destructor coincide, the action is not run.
            if (fds[1].revents) return;
            if (!(fds[0].revents & POLLIN)) continue;
            char byte = 0;
            if (::read(impl->pipe[0], &byte, 1) != 1) continue;
            action();
            return;
        }
    });
}

}  // namespace velmora::platform
