#pragma once
// How the service takes requests: where it listens, how many it serves at
// once, how large a body may be, and whom it takes the client address from.

#include <cstddef>
#include <string>

namespace velmora::cloudservice {

struct ServerSettings {
    std::string listen = "127.0.0.1:8000";
    int threads = 16;
    size_t maxBody = size_t{8} * 1024 * 1024;
    // Behind a reverse proxy: the client address is the last one it adds to
    // X-Forwarded-For.
    bool trustForwardedFor = false;

    std::string host() const;
    int port() const;
};

// "HOST:PORT" into its parts; a bare ":PORT" listens on every interface.
// False for any other form.
bool splitListen(const std::string& listen, std::string& host, int& port);

}  // namespace velmora::cloudservice
