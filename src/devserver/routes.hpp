#pragma once
// The route table by area; each area's file lists its routes one per line.

#include "devserver/route_table.hpp"

namespace velmora::devserver {

void addCoreRoutes(RouteTable& routes);
void addAccountRoutes(RouteTable& routes);
void addMarketRoutes(RouteTable& routes);
void addPhaseRoutes(RouteTable& routes);
void addRaidLogRoutes(RouteTable& routes);
void addAdvisorRoutes(RouteTable& routes);

}  // namespace velmora::devserver
