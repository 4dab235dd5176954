#include "app/app.hpp"
#include "devserver/routes.hpp"

namespace velmora::devserver {

void addMarketRoutes(RouteTable& routes) { (void)routes; }

}  // namespace velmora::devserver
