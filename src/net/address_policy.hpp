#pragma once
// Which addresses may carry a sign-in token or an update: TLS, or this machine.

#include <string_view>

namespace velmora::net {

// "https://…", or "http://" to 127.0.0.1, localhost or [::1] (any port):
// nothing on the way can read or change what travels to such an address.
bool isHttpsOrLoopback(std::string_view url);

}  // namespace velmora::net
