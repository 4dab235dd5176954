#include "devserver/call_route.hpp"

#include "app/bindings.hpp"

namespace velmora::devserver {
namespace {

Answer callOperation(const Backend& backend, const Call& call) {
    if (!call.arguments.is_array())
        return Answer::error(400, "invalid request body: the arguments must be a JSON array");
    const std::string_view name = std::string_view(call.path).substr(kCallPrefix.size());
    auto answer = backend.bindings.call(name, call.arguments);
    if (!answer) return Answer::error(statusOf(answer.error(), 500), answer.error().message());
    return Answer::json(*answer);
}

}  // namespace

void addPageProtocolRoutes(RouteTable& routes) {
    routes.addPrefix(std::string(kCallPrefix), Methods::Post, callOperation, Access::PageSecret)
        .add(std::string(kPageEventsPath), Methods::NotPost,
             [](const Backend&, const Call&) { return Answer::pageEvents(); }, Access::PageSecret);
}

RouteTable browserRoutes() {
    RouteTable routes;
    routes.add("/api/health", Methods::Any, [](const Backend&, const Call&) { return Answer::ok(); });
    addPageProtocolRoutes(routes);
    return routes;
}

}  // namespace velmora::devserver
