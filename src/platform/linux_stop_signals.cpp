#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <thread>

#include "platform/stop_signals.hpp"

namespace velmora::platform {

struct StopSignals::Impl {
    sigset_t stopSet{};
    sigset_t previous{};
    int signals = -1;
    int cancel = -1;
    std::thread watcher;
};

StopSignals::StopSignals() : impl_(std::make_unique<Impl>()) {
    sigemptyset(&impl_->stopSet);
    sigaddset(&impl_->stopSet, SIGINT);
    sigaddset(&impl_->stopSet, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &impl_->stopSet, &impl_->previous);
    impl_->signals = signalfd(-1, &impl_->stopSet, SFD_CLOEXEC);
    impl_->cancel = eventfd(0, EFD_CLOEXEC);
}

StopSignals::~StopSignals() {
    if (impl_->watcher.joinable()) {
        uint64_t one = 1;
        [[maybe_unused]] auto written = ::write(impl_->cancel, &one, sizeof one);
        impl_->watcher.join();
    }
    if (impl_->signals >= 0) ::close(impl_->signals);
    if (impl_->cancel >= 0) ::close(impl_->cancel);
    pthread_sigmask(SIG_SETMASK, &impl_->previous, nullptr);
}

void StopSignals::watch(std::function<void()> action) {
    if (impl_->watcher.joinable() || impl_->signals < 0 || impl_->cancel < 0) return;
    impl_->watcher = std::thread([impl = impl_.get(), action = std::move(action)] {
        pollfd fds[2] = {{impl->signals, POLLIN, 0}, {impl->cancel, POLLIN, 0}};
        while (true) {
            if (::poll(fds, 2, -1) < 0) continue;
            if (fds[1].revents) return;
            if (!(fds[0].revents & POLLIN)) continue;
            signalfd_siginfo info{};
            if (::read(impl->signals, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) continue;
            action();
            return;
        }
    });
}

}  // namespace velmora::platform
