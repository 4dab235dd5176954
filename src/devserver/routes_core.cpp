#include <cstdlib>

#include "app/build_config.hpp"
#include "devserver/routes.hpp"

namespace velmora::devserver {
namespace {

// The sign-in page's base address: API_URL, else the cloud service's.
Answer apiURL(const Backend&, const Call&) {
    const char* value = std::getenv("API_URL");
    return Answer::json({{"url", value && *value ? std::string(value) : std::string(build::cloudURL)}});
}

}  // namespace

void addCoreRoutes(RouteTable& routes) {
    routes.add("/api/health", Methods::Any, [](const Backend&, const Call&) { return Answer::ok(); })
        .add("/api/events", Methods::Any, [](const Backend&, const Call&) { return Answer::events(); })
        .add("/api/api-url", Methods::Any, apiURL);
}

}  // namespace velmora::devserver
