#include "devserver/run_dev_server.hpp"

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

    app.startup(/*devMode=*/true);
    DevServer server(app, appRoutes());
    auto port = server.bind(*listen);
    if (!port) {
        app.shutdown();
        return fail(port.error());
    }
    auto host = listen->host.find(':') == std::string::npos ? listen->host : "[" + listen->host + "]";
    log::info("Dev server starting on http://{}:{}", host, *port);
    log::line("Frontend can connect to real data via HTTP API");

    stopSignals.watch([&server] {
        log::line("[DevServer] Stop signal received, shutting down...");
        server.stop();
    });
    auto served = server.serve();
    app.shutdown();
    log::line("[DevServer] Stopped");
    return served;
}

}  // namespace velmora::devserver
