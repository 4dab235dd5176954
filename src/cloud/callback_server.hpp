#pragma once
// The loopback HTTP listener that receives the browser sign-in's redirect on
// `/auth/callback`. It binds one address only and never shares its port.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace velmora::cloud {

// The query values of one callback request.
struct CallbackQuery {
    std::string_view token;
    std::string_view error;
    std::string_view state;  // the sign-in's own random value, handed back by the service
};

class CallbackServer {
public:
    // Answers one callback request with an HTML page.
    using Handler = std::function<std::string(const CallbackQuery& query)>;

    explicit CallbackServer(Handler handler);
    ~CallbackServer();
    CallbackServer(const CallbackServer&) = delete;
    CallbackServer& operator=(const CallbackServer&) = delete;

    // Opens the listener on host:port (port 0: any free one) and serves it on
    // a task of its own. Fails, serving nothing, when the port is taken.
    Status start(std::string_view host, uint16_t port);
    uint16_t port() const;
    // True from a successful start until shutdown.
    bool serving() const;
    // Stops accepting, lets requests in flight finish and waits for the
    // serving task to end. Does nothing when it never started.
    void shutdown();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace velmora::cloud
