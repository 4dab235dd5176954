#pragma once
// The developer HTTP server: App's operations as JSON over loopback HTTP, the
// data-updated event stream, and the page at "/".

#include <memory>
#include <optional>

#include "core/result.hpp"
#include "devserver/event_hub.hpp"
#include "devserver/loopback.hpp"
#include "devserver/page_secret.hpp"
#include "devserver/route_table.hpp"

namespace velmora {
class App;
}

namespace velmora::devserver {

// Largest request body read; larger ones are answered 413.
inline constexpr size_t maxRequestBody = 1024 * 1024;

class DevServer {
public:
    // Routes that need the page's key answer 401 to every request without
    // `secret` (all of them when none is given).
    DevServer(App& app, RouteTable routes, std::optional<PageSecret> secret = std::nullopt);
    ~DevServer();
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    // Binds the listener; answers the port (the chosen one when asked for 0).
    Result<int> bind(const ListenAddress& address);
    // Serves on the bound listener until stop().
    Status serve();
    // Safe from any thread; open event streams end within a fraction of a second.
    void stop();
    // The program's events for the page's event stream (publish from any thread).
    EventHub& events();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Every route of the developer server.
RouteTable appRoutes();

}  // namespace velmora::devserver
