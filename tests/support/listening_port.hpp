#pragma once
// A plain listener that holds a loopback port, as another program would: it
// accepts connections into its backlog and never answers.

#include <cstdint>

namespace velmora::testing {

class ListeningPort {
public:
    // `address` is an IPv4 address text; the port is chosen by the system.
    explicit ListeningPort(const char* address = "127.0.0.1");
    ~ListeningPort();
    ListeningPort(const ListeningPort&) = delete;
    ListeningPort& operator=(const ListeningPort&) = delete;

    uint16_t port() const { return port_; }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

}  // namespace velmora::testing
