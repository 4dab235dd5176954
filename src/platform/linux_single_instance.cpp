/*
 * Lets one copy of the program claim a folder and later copies ask it to show its window.
 * claimInstance takes the lock and then binds the socket; a null result means that another copy
 * holds the lock, which showRunningInstance can then contact. Requests are answered once
 * onSecondStart has started the server thread, which deals with one peer at a time. If the socket
 * cannot be set up, the lock is still returned and only this messaging is lost.
 */
#include "platform/single_instance.hpp"

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#include <fmt/format.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "core/log.hpp"
#include "platform/errno_error.hpp"
#include "platform/unique_fd.hpp"

// A lock file held with flock (the kernel lets go when the process dies, so a
// crashed copy never blocks the next start) and a Unix socket beside it on
// which the holder hears later starts. The folder is private to the user and
// every peer's user is checked as well.

namespace velmora::platform {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Both ends compare these texts byte for byte, so copies that meet must agree on them.
constexpr std::string_view kShowRequest = "show\n";
constexpr std::string_view kShownAnswer = "ok\n";
// Peers are served in turn, so this limit stops a silent one from blocking the next for long.
constexpr int kPeerReadMs = 1000;

Result<sockaddr_un> socketAddress(const fs::path& folder) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (folder / "instance.sock").string();
    // The closing zero must fit too: with the 108 bytes of sun_path on Linux, a path of 107 bytes
    // is accepted and one of 108 refused.
    if (path.size() >= sizeof(address.sun_path)) {
        return fail(fmt::format("the socket path {} is too long for this system", path));
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

// The kernel supplies the peer's user id, so nothing the peer sends can change it. A failed query
// counts as another user.
bool peerIsThisUser(int fd) {
    ucred peer{};
    socklen_t size = sizeof(peer);
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
}

// Reads until `expected` came whole, something else came, or the time is up.
bool readExactly(int fd, std::string_view expected, int timeoutMs) {
    std::string got;
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (got.size() < expected.size()) {
        // Worked out anew each round, so a peer that sends byte by byte uses up one time limit
        // instead of renewing it.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        pollfd ready{fd, POLLIN, 0};
        if (left <= 0 || ::poll(&ready, 1, static_cast<int>(left)) <= 0) return false;
        char buffer[16];
        // Asks for no more than is missing, so got cannot outgrow expected. When show is expected,
        // sh passes the prefix test below and reading goes on, while sx ends it at once.
        const auto n = ::recv(fd, buffer, std::min(sizeof(buffer), expected.size() - got.size()), 0);
        if (n <= 0) return false;
        got.append(buffer, static_cast<size_t>(n));
        if (!expected.starts_with(got)) return false;
    }
    return true;
}

bool sendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // With MSG_NOSIGNAL a peer that has closed gives an error here instead of SIGPIPE, which
        // by default ends the process.
        const auto n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

struct InstanceLock::Impl {
    // Declared first and so destroyed last: the lock is let go after ~Impl has removed the socket
    // path, so the next holder's new socket is not the one deleted.
    UniqueFd lock;
    UniqueFd listener;
    UniqueFd wake{::eventfd(0, EFD_CLOEXEC)};
    std::string socketPath;
    std::thread server;

    ~Impl() {
        stopServer();
        // Only the holder of the lock ever binds or removes the socket.
        if (listener.valid()) ::unlink(socketPath.c_str());
    }

    // Writing 1 makes the eventfd readable, which ends the unlimited poll in serve. The join waits
    // for a showWindow call still running, so this must not be called from that callback: a thread
    // cannot join itself.
    void stopServer() {
        if (!server.joinable()) return;
        const uint64_t one = 1;
        [[maybe_unused]] auto written = ::write(wake.get(), &one, sizeof(one));
        server.join();
    }

    void serve(const std::function<void()>& showWindow) {
        for (;;) {
            pollfd ready[2] = {{listener.get(), POLLIN, 0}, {wake.get(), POLLIN, 0}};
            if (::poll(ready, 2, -1) < 0) {
                if (errno == EINTR) continue;
                log::info("Warning: the single-instance socket stopped: {}", std::strerror(errno));
                return;
            }
            // Looked at before the listener, so a stop wins over a peer that is waiting.
            if (ready[1].revents) return;
            UniqueFd peer(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (!peer.valid()) continue;
            if (!peerIsThisUser(peer.get())) {
                log::info("Warning: ignored a start request from another user");
                continue;
            }
            if (!readExactly(peer.get(), kShowRequest, kPeerReadMs)) continue;
            // Runs on the server thread. The answer follows only when the callback returns, so its
            // running time counts against the other copy's timeout.
            showWindow();
            sendAll(peer.get(), kShownAnswer);
        }
    }
};

InstanceLock::InstanceLock(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

InstanceLock::~InstanceLock() = default;

void InstanceLock::stopListening() { impl_->stopServer(); }

void InstanceLock::onSecondStart(std::function<void()> showWindow) {
    // Does nothing without a listening socket or while a server runs; assigning to a joinable
    // std::thread would end the program.
    if (!impl_->listener.valid() || !impl_->wake.valid() || impl_->server.joinable()) return;
    // The raw pointer stays valid because ~Impl joins the thread before the members go.
    impl_->server = std::thread([impl = impl_.get(), show = std::move(showWindow)] { impl->serve(show); });
}

Result<std::unique_ptr<InstanceLock>> claimInstance(const fs::path& folder) {
    if (folder.empty()) return fail("no folder for the single-instance lock (neither XDG_RUNTIME_DIR nor HOME is set)");
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return fail(errnoError("cannot create", folder, error));
    ::chmod(folder.c_str(), 0700);

    const auto lockPath = folder / "instance.lock";
    // A flock lasts while any descriptor sharing it is open, so without O_CLOEXEC a program
    // started from this one could keep the lock after it ends.
    UniqueFd lock(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!lock.valid()) return fail(errnoError("cannot open", lockPath, errno));
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
        // Success with a null pointer: another copy running is an expected answer, not an error.
        if (errno == EWOULDBLOCK) return nullptr;
        return fail(errnoError("cannot lock", lockPath, errno));
    }

    auto impl = std::make_unique<InstanceLock::Impl>();
    impl->lock = std::move(lock);
    // Holding the lock, this copy may replace a socket a crashed one left.
    auto address = socketAddress(folder);
    UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!address || !listener.valid()) {
        log::info("Warning: later starts cannot reach this window: {}",
                  address ? std::strerror(errno) : address.error().message());
        return std::make_unique<InstanceLock>(std::move(impl));
    }
    ::unlink(address->sun_path);
    if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0 ||
        ::listen(listener.get(), 8) != 0) {
        log::info("Warning: later starts cannot reach this window: {}: {}", address->sun_path, std::strerror(errno));
        return std::make_unique<InstanceLock>(std::move(impl));
    }
    impl->socketPath = address->sun_path;
    // Handed over only once bind and listen have succeeded, because ~Impl takes a valid listener
    // as the sign that the socket path is its own to remove.
    impl->listener = std::move(listener);
    return std::make_unique<InstanceLock>(std::move(impl));
}

Status showRunningInstance(const fs::path& folder, std::chrono::milliseconds timeout) {
    auto address = socketAddress(folder);
    if (!address) return fail(address.error());
    const auto end = Clock::now() + timeout;
    int lastError = 0;
    // The running copy may have taken the lock a moment ago and not be listening yet.
    while (Clock::now() < end) {
        UniqueFd peer(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (!peer.valid()) return fail(errnoError("cannot create a socket", errno));
        // Fails while nobody listens, then tries again after 100 ms with a new socket, so a
        // timeout of one second allows about ten attempts. Once connected, any failure is final.
        if (::connect(peer.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0) {
            lastError = errno;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        if (!peerIsThisUser(peer.get())) return fail("the running copy belongs to another user");
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (sendAll(peer.get(), kShowRequest) && readExactly(peer.get(), kShownAnswer, static_cast<int>(left))) {
            return {};
        }
        return fail("the running copy did not answer");
    }
    // lastError is still 0 when the timeout left no room for even one attempt.
    return fail(fmt::format("the running copy cannot be reached: {}",
                            lastError ? std::strerror(lastError) : "no answer in time"));
}

}  // namespace velmora::platform
