#pragma once
// Loopback rules of the developer server: where it may listen, which Host
// headers and which page origins it answers.

#include <string>
#include <string_view>

#include "core/result.hpp"

namespace velmora::devserver {

struct ListenAddress {
    std::string host;  // a loopback address literal
    int port = 0;      // 0 picks a free port
};

// "host:port"; ":port" means the IPv4 loopback interface. Hosts that are not
// loopback are refused: the server has no sign-in of its own.
Result<ListenAddress> parseListenAddress(std::string_view address);

// A Host header naming localhost, 127.0.0.0/8 or [::1], with or without a port.
// Anything else may be a page that reached us through DNS rebinding.
bool isLoopbackHost(std::string_view hostHeader);

// http://localhost or http://127.0.0.1, any port.
bool isLoopbackOrigin(std::string_view origin);

}  // namespace velmora::devserver
