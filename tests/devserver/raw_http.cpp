#include "raw_http.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fmt/format.h>

namespace velmora::testing {

RawConnection::RawConnection(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) close();
}

RawConnection::~RawConnection() { close(); }

void RawConnection::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool RawConnection::send(std::string_view bytes) {
    while (!bytes.empty()) {
        // The kernel may take part of the bytes, hence the loop. MSG_NOSIGNAL turns a vanished
        // peer into an error return; otherwise SIGPIPE could end the test process.
        auto n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

std::string RawConnection::readUntil(std::string_view needle, std::chrono::milliseconds deadline) {
    auto end = std::chrono::steady_clock::now() + deadline;
    while (pending_.find(needle) == std::string::npos && fd_ >= 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fd_, POLLIN, 0};
        // A timeout or an interrupted wait goes back to the loop head, where the remaining time is
        // worked out again.
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[4096];
        auto n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        pending_.append(buffer, static_cast<size_t>(n));
    }
    // With "ab\n\ncd" pending and "\n\n" as needle, the caller gets "ab\n\n" and "cd" stays.
    // Without a match everything is handed out and nothing stays.
    auto at = pending_.find(needle);
    std::string out;
    if (at == std::string::npos) {
        out.swap(pending_);
    } else {
        out = pending_.substr(0, at + needle.size());
        pending_.erase(0, at + needle.size());
    }
    return out;
}

std::string RawConnection::readFor(std::chrono::milliseconds wait) {
    auto end = std::chrono::steady_clock::now() + wait;
    while (fd_ >= 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[4096];
        auto n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        pending_.append(buffer, static_cast<size_t>(n));
    }
    std::string out;
    out.swap(pending_);
    return out;
}

std::string getRequest(int port, std::string_view path, std::string_view extraHeaders) {
    // Extra header lines must each end in \r\n themselves, because the last \r\n here is the blank
    // line that closes the headers.
    return fmt::format("GET {} HTTP/1.1\r\nHost: 127.0.0.1:{}\r\n{}\r\n", path, port, extraHeaders);
}

}  // namespace velmora::testing
