/*
 * Builds the whole route table area by area; lookup takes the first match, so this order decides
 * between overlapping routes.
 */
#include "devserver/routes.hpp"

#include "devserver/call_route.hpp"
#include "devserver/dev_server.hpp"

namespace velmora::devserver {

RouteTable appRoutes() {
    RouteTable routes;
    addCoreRoutes(routes);
    addAccountRoutes(routes);
    addMarketRoutes(routes);
    addPhaseRoutes(routes);
    addRaidLogRoutes(routes);
    addAdvisorRoutes(routes);
    addPageProtocolRoutes(routes);
    return routes;
}

}  // namespace velmora::devserver
