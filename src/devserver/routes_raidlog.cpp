#include "app/app.hpp"
#include "devserver/report_route.hpp"
#include "devserver/routes.hpp"

namespace velmora::devserver {

void addRaidLogRoutes(RouteTable& routes) {
    // The fight endpoints ("graph", "table", "summary") join this map as the
    // raid log operations exist.
    routes.addPrefix(std::string(reportPrefix), Methods::Any, reportRoute({}));
}

}  // namespace velmora::devserver
