/*
 * Small socket helpers for a listening server, with errors passed through errno.
 */
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/listening_socket.hpp"

namespace velmora::platform {

void allowQuickRebind(std::intptr_t socket) {
    int yes = 1;
    ::setsockopt(static_cast<int>(socket), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

void closeListeningSocket(std::intptr_t socket) {
    ::shutdown(static_cast<int>(socket), SHUT_RDWR);
    ::close(static_cast<int>(socket));
}

// Called before a socket operation, it keeps socketErrorText from reporting an older error; with
// errno at 0 that text is empty.
void clearSocketError() { errno = 0; }

std::string socketErrorText() {
    const int cause = errno;
    return cause != 0 ? std::strerror(cause) : std::string();
}

}  // namespace velmora::platform
