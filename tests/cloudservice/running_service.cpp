/*
 * Starts a complete service inside the test process and takes it down again. Starting picks a
 * port, writes it into the configuration, opens and migrates the database, then binds the server
 * and runs it on its own thread. A failing step returns its error before the thread exists, so the
 * destructor copes with a half-built object.
 */
#include "running_service.hpp"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "cloudservice/crypto.hpp"
#include "cloudservice/db/schema.hpp"
#include "cloudservice/db/sql.hpp"

namespace velmora::testing {
namespace {

// A loopback port free right now, so the public address is known before the
// service starts (sign-in pages name it).
int freePort() {
    // Binding with port 0 makes the system choose one, which getsockname then reads back. A
    // failure along the way leaves the result at 0, which the caller treats as an error.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    close(fd);
    return port;
}

}  // namespace

Result<std::unique_ptr<RunningService>> RunningService::start(cloudservice::Config config,
                                                              const Clock& clock) {
    if (!cloudservice::crypto::ready()) return fail("libsodium cannot start");
    const int port = freePort();
    if (port == 0) return fail("no free loopback port");
    config.listen = "127.0.0.1:" + std::to_string(port);
    config.publicURL = "http://" + config.listen;
    auto pool = cloudservice::sql::openPool(config.database, config.threads);
    if (!pool) return std::unexpected(std::move(pool.error()));
    if (auto migrated = cloudservice::migrate(**pool); !migrated)
        return std::unexpected(std::move(migrated.error()));
    // The constructor is private, so std::make_unique cannot reach it.
    auto running = std::unique_ptr<RunningService>(new RunningService());
    running->service_ = std::make_unique<cloudservice::Service>(config, std::move(*pool), clock);
    running->server_ =
        std::make_unique<cloudservice::HttpServer>(*running->service_, running->service_->config());
    auto bound = running->server_->bind();
    if (!bound) return std::unexpected(std::move(bound.error()));
    running->url_ = "http://127.0.0.1:" + std::to_string(*bound);
    // The thread captures the server's own pointer, which stays valid when the owning object is
    // handed to the caller.
    running->thread_ = std::thread([server = running->server_.get()] { (void)server->serve(); });
    return running;
}

RunningService::~RunningService() {
    // Stopping must come before joining, since the join waits for serve() to return.
    if (server_) server_->stop();
    if (thread_.joinable()) thread_.join();
}

}  // namespace velmora::testing
