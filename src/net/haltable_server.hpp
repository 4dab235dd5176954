#pragma once
// An HTTP server of the HTTP library whose listener can be closed whether or
// not serving has begun, so a stop that races with the start is never lost.
// Header only: the servers that use it link the HTTP library themselves.

#include <httplib.h>

#include "platform/listening_socket.hpp"

namespace velmora::net {

class HaltableServer final : public httplib::Server {
public:
    void halt() {
        auto sock = svr_sock_.exchange(INVALID_SOCKET);
        if (sock == INVALID_SOCKET) return;
        platform::closeListeningSocket(static_cast<std::intptr_t>(sock));
    }
};

}  // namespace velmora::net
