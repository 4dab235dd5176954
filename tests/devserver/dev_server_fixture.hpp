/*
 * Binds a DevServer in the constructor, runs its blocking serve loop on a member thread, and hands
 * out clients aimed at the chosen port until the destructor ends both.
 */
#pragma once
// A real developer server on a free loopback port, served on a thread of the test.

#include <memory>
#include <optional>
#include <thread>

#include <httplib.h>

#include "app/app.hpp"
#include "devserver/dev_server.hpp"

namespace velmora::testing {

class RunningDevServer {
public:
    RunningDevServer(App& app, devserver::RouteTable routes,
                     std::optional<devserver::PageSecret> secret = std::nullopt)
        : server_(std::make_unique<devserver::DevServer>(app, std::move(routes), std::move(secret))) {
        // Port 0 asks the system for a free one; after a failed bind port() reports -1.
        auto bound = server_->bind({"127.0.0.1", 0});
        port_ = bound ? *bound : -1;
        serving_ = std::thread([this] { (void)server_->serve(); });
    }
    ~RunningDevServer() {
        // stop() must come first, since join waits for serve() to return.
        server_->stop();
        serving_.join();
    }

    int port() const { return port_; }
    devserver::DevServer& server() { return *server_; }
    httplib::Client client() const {
        httplib::Client c("127.0.0.1", port_);
        c.set_connection_timeout(10);
        c.set_read_timeout(20);
        return c;
    }

private:
    std::unique_ptr<devserver::DevServer> server_;
    int port_ = -1;
    std::thread serving_;
};

}  // namespace velmora::testing
