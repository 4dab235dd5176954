/*
 * Binds the crowd endpoints to one CrowdPrices object, all for the program audience. The handlers
 * capture it by reference, so it must outlive the router that keeps them.
 */
#include "cloudservice/crowd/crowd_prices.hpp"

namespace velmora::cloudservice {

void addCrowdRoutes(Router& router, CrowdPrices& crowd) {
    router.add("POST", "/api/analytics/sync/prices", [&crowd](const Request& r) { return crowd.report(r); },
               Audience::Program);
    router.add("GET", "/api/analytics/crowd/realms", [&crowd](const Request&) { return crowd.realms(); },
               Audience::Program);
    router.add(
        "GET", "/api/analytics/crowd/prices/{realm}/{faction}",
        [&crowd](const Request&, const PathParams& p) { return crowd.prices(p["realm"], p["faction"]); },
        Audience::Program);
}

}  // namespace velmora::cloudservice
