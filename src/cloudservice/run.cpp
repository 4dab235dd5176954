/*
 * Brings the service up in a fixed order and takes it down again. The pool comes before the
 * migration, the migration before the Service that needs its schema, and the port is bound before
 * maintenance starts, so an early failure returns 1 with no thread of run() left behind. Serving
 * then holds the calling thread while a second one waits for the stop signal.
 */
#include "cloudservice/run.hpp"

#include <cstdio>
#include <thread>

#include "cloudservice/config.hpp"
#include "cloudservice/crypto.hpp"
#include "cloudservice/db/schema.hpp"
#include "cloudservice/db/sql.hpp"
#include "cloudservice/http/server.hpp"
#include "cloudservice/service.hpp"
#include "core/log.hpp"

namespace velmora::cloudservice {

int run(int argc, const char* const* argv, const sigset_t& stopSignals) {
    auto parsed = parseCommandLine(argc, argv);
    if (parsed.exit) {
        // Text that belongs to a normal exit goes to stdout, a refused command line to stderr.
        std::fputs(parsed.output.c_str(), parsed.exitCode == 0 ? stdout : stderr);
        return parsed.exitCode;
    }
    const Config& config = parsed.config;
    if (!crypto::ready()) {
        log::line("velmora-cloud: libsodium cannot start (no system randomness)");
        return 1;
    }
    log::info("velmora-cloud {} starting: database {}", VELMORA_CLOUD_VERSION,
              sql::redactedURL(config.database));
    auto pool = sql::openPool(config.database, config.threads);
    if (!pool) {
        log::info("velmora-cloud: {}", pool.error().message());
        return 1;
    }
    if (auto migrated = migrate(**pool); !migrated) {
        log::info("velmora-cloud: database schema: {}", migrated.error().message());
        return 1;
    }
    Service service(config, std::move(*pool));
    HttpServer server(service, config);
    auto port = server.bind();
    if (!port) {
        log::info("velmora-cloud: {}", port.error().message());
        return 1;
    }
    service.startMaintenance(std::chrono::minutes(10));
    log::info("velmora-cloud listening on {}:{} (public address {}, sign-in: {})", config.host(), *port,
              config.publicURL,
              config.oidc.configured() ? "OpenID Connect " + config.oidc.issuer : "built-in form");

    // The lambda refers to server and stopSignals on this stack, so the thread must be joined
    // before run() returns.
    std::thread waiter([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        log::info("velmora-cloud: {} received, finishing requests in flight",
                  signal == SIGINT ? "SIGINT" : "SIGTERM");
        server.stop();
    });
    auto served = server.serve();
    // serve() ends only through the waiter, unless the listener failed.
    if (!served) {
        log::info("velmora-cloud: {}", served.error().message());
        // After a failed listener no signal may ever come; this one ends sigwait, without which
        // join() would hang.
        pthread_kill(waiter.native_handle(), SIGTERM);
    }
    waiter.join();
    log::line("velmora-cloud stopped");
    return served ? 0 : 1;
}

}  // namespace velmora::cloudservice
