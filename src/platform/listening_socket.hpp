#pragma once
// The listening socket under an HTTP server, by the HTTP library's native
// handle (a file descriptor here, a SOCKET on Windows), and the system's
// account of why opening one failed.

#include <cstdint>
#include <string>

namespace velmora::platform {

// Address reuse for a quick restart, but not a shared port: a second
// listener on the same port must fail rather than take half the requests.
void allowQuickRebind(std::intptr_t socket);

// Ends a listening socket at once, whether or not anything is accepting on
// it: a blocked accept returns and the handle is closed.
void closeListeningSocket(std::intptr_t socket);

// Around a bind: forget any earlier failure, then the system's text for why
// the bind failed, empty when it recorded none.
void clearSocketError();
std::string socketErrorText();

}  // namespace velmora::platform
