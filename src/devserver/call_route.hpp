#pragma once
// The page's one protocol: every bound operation as POST /api/call/<Name>
// with the JSON list of its arguments, answered as the window's bridge answers
// (the result as JSON, or the error's text with a status by its kind), and
// every event of the program on one stream. Both need this run's page key.

#include <string_view>

#include "devserver/route_table.hpp"

namespace velmora::devserver {

inline constexpr std::string_view kCallPrefix = "/api/call/";
inline constexpr std::string_view kPageEventsPath = "/api/page-events";

void addPageProtocolRoutes(RouteTable& routes);

// What the browser mode serves besides the page: the health check and the
// page's protocol, none of the documented per-operation routes.
RouteTable browserRoutes();

}  // namespace velmora::devserver
