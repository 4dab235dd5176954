#include "devserver/routes.hpp"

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
    return routes;
}

}  // namespace velmora::devserver
