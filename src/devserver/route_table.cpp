/*
 * Keeps routes in the order they were added and finds one by walking that list. The add functions
 * end in the same record, where a flag tells prefixes from exact paths. A lookup returns the
 * access a route requires without enforcing it, so the caller has to. It also returns a pointer
 * into the vector, which adding another route may invalidate, so finish the table before using
 * lookups.
 */
#include "devserver/route_table.hpp"

namespace velmora::devserver {
namespace {

bool accepts(Methods methods, std::string_view method) {
    switch (methods) {
        case Methods::Any:
            return true;
        case Methods::Post:
            return method == "POST";
        case Methods::NotPost:
            return method != "POST";
    }
    return false;
}

}  // namespace

RouteTable& RouteTable::add(std::string path, Methods methods, Handler handler, Access access) {
    // A plain handler is stored with no operations, which served() passes on as an empty list.
    return add(std::move(path), methods, BoundHandler{{}, std::move(handler)}, access);
}

RouteTable& RouteTable::add(std::string path, Methods methods, BoundHandler entry, Access access) {
    routes_.push_back(
        {std::move(path), false, methods, access, std::move(entry.handler), std::move(entry.operations)});
    return *this;
}

RouteTable& RouteTable::addPrefix(std::string prefix, Methods methods, Handler handler, Access access) {
    return addPrefix(std::move(prefix), methods, BoundHandler{{}, std::move(handler)}, access);
}

RouteTable& RouteTable::addPrefix(std::string prefix, Methods methods, BoundHandler entry, Access access) {
    routes_.push_back(
        {std::move(prefix), true, methods, access, std::move(entry.handler), std::move(entry.operations)});
    return *this;
}

std::vector<RouteTable::Served> RouteTable::served() const {
    std::vector<Served> out;
    out.reserve(routes_.size());
    for (const auto& route : routes_) out.push_back({route.path, route.operations});
    return out;
}

RouteTable::Lookup RouteTable::find(std::string_view path, std::string_view method) const {
    Lookup result;
    for (const auto& route : routes_) {
        bool matches = route.prefix ? path.starts_with(route.path) : path == route.path;
        if (!matches) continue;
        // The first match wins, so an exact path must be added before a prefix that covers it for
        // the same method.
        if (accepts(route.methods, method)) return {Outcome::Found, &route.handler, route.access};
        // The search goes on because a later entry may take this method: GET /api/wow-path passes
        // over the POST entry and finds the NotPost one.
        result.outcome = Outcome::MethodNotAllowed;
    }
    return result;
}

}  // namespace velmora::devserver
