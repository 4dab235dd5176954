#pragma once
// An HTTP server of the HTTP library whose listener can be closed whether or
// not serving has begun, so a stop that races with the start is never lost.
// Header only: the servers that use it link the HTTP library themselves.

#include <string>

#include <httplib.h>

#include "platform/listening_socket.hpp"

namespace velmora::net {

class HaltableServer final : public httplib::Server {
public:
    // Answers go out as they are. For any "Accept-Encoding: br" the library
    // would compress a body at brotli's slowest setting: seconds of CPU for a
    // few megabytes (6.7 s for one scan date's detail), which any caller could
    // ask for. Call first in the pre-routing handler; the request the library
    // hands over as const is its own, non-const object.
    static void refuseCompression(const httplib::Request& req) {
        const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
    }

    // The text of an error the library answers itself (a malformed request,
    // a body or address too long), when no handler has written one.
    static std::string statusText(int status) {
        switch (status) {
            case 400:
                return "bad request";
            case 404:
                return "not found";
            case 405:
                return "method not allowed";
            case 408:
                return "request timed out";
            case 413:
                return "request body too large";
            case 414:
                return "request URI too long";
            default:
                return "request failed";
        }
    }

    void halt() {
        auto sock = svr_sock_.exchange(INVALID_SOCKET);
        if (sock == INVALID_SOCKET) return;
        platform::closeListeningSocket(static_cast<std::intptr_t>(sock));
    }
};

}  // namespace velmora::net
