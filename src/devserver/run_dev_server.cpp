/*
 * Runs the app without a window behind an HTTP server until a stop signal arrives. The order
 * matters: the address is parsed before anything starts, events are routed to the server before
 * the app starts up, and the port is bound before the address is printed. Serving then blocks, and
 * the stop callback ends it. After startup, both ways out detach the event sink and shut the app
 * down.
 */
#include "devserver/run_dev_server.hpp"

#include <cstdio>

#include <fmt/format.h>

#include "app/address_overrides.hpp"
#include "app/app.hpp"
#include "core/log.hpp"
#include "devserver/dev_server.hpp"
#include "platform/stop_signals.hpp"

namespace velmora::devserver {

std::string devModeRagURL() {
    auto url = ragServiceURLOverride();
    return url.empty() ? std::string("http://localhost:8000") : url;
}

bool devModeAddressGiven() { return !ragServiceURLOverride().empty(); }

Status runDevServer(App& app, std::string_view address) {
    platform::StopSignals stopSignals;
    auto listen = parseListenAddress(address);
    if (!listen) return fail(listen.error());

    auto secret = PageSecret::generate();
    DevServer server(app, appRoutes(), secret);
    // The sink holds a reference to the local server, so it must be cleared before this function
    // returns.
    app.core().setEventSink(
        [&server](const std::string& name, const std::string& args) { server.events().publish(name, args); });
    app.startup(/*devMode=*/true);
    auto port = server.bind(*listen);
    if (!port) {
        app.core().setEventSink(nullptr);
        app.shutdown();
        return fail(port.error());
    }
    auto host = listen->host.find(':') == std::string::npos ? listen->host : "[" + listen->host + "]";
    log::info("Dev server starting on http://{}:{}", host, *port);
    log::line("Frontend can connect to real data via HTTP API");
    // The key goes to the terminal only, never into the log file.
    fmt::print("Page: {}\n", pageAddressWithSecret(fmt::format("http://{}:{}", host, *port), secret));
    // When stdout is a pipe it is buffered in blocks, and the address would stay unseen while the
    // server runs.
    std::fflush(stdout);

    stopSignals.watch([&server] {
        log::line("[DevServer] Stop signal received, shutting down...");
        server.stop();
    });
    auto served = server.serve();
    app.core().setEventSink(nullptr);
    app.shutdown();
    log::line("[DevServer] Stopped");
    return served;
}

}  // namespace velmora::devserver
