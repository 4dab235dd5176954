#pragma once
// A bare loopback HTTP/1.1 connection for tests that need control over every
// byte: headers the client library would fix, streams read piece by piece,
// clients that vanish.

#include <chrono>
#include <string>
#include <string_view>

namespace velmora::testing {

class RawConnection {
public:
    explicit RawConnection(int port);
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return fd_ >= 0; }
    bool send(std::string_view bytes);
    // Reads until `needle` has arrived (answers everything read so far, needle
    // included) or the deadline passes (answers what came).
    std::string readUntil(std::string_view needle, std::chrono::milliseconds deadline = std::chrono::seconds(20));
    // Whatever arrives within `wait`, or until the server closes the connection.
    std::string readFor(std::chrono::milliseconds wait);
    void close();

private:
    int fd_ = -1;
    std::string pending_;
};

// "GET path HTTP/1.1" with Host 127.0.0.1:port and the given extra header lines.
std::string getRequest(int port, std::string_view path, std::string_view extraHeaders = {});

}  // namespace velmora::testing
