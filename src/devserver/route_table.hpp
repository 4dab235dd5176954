#pragma once
// The developer server's routes by path and method. Adding a route is one
// add() line in the area's routes_*.cpp file.

#include <string>
#include <string_view>
#include <vector>

#include "devserver/route.hpp"

namespace velmora::devserver {

enum class Methods {
    Any,
    Post,     // POST only
    NotPost,  // every method but POST (the read side of a POST route)
};

// Who may use a route: anyone on this computer (the documented routes), or
// only a page that holds this run's key.
enum class Access { Open, PageSecret };

class RouteTable {
public:
    // A plain Handler runs no bound operation (health, the event stream); a
    // BoundHandler names those it runs.
    RouteTable& add(std::string path, Methods methods, Handler handler, Access access = Access::Open);
    RouteTable& add(std::string path, Methods methods, BoundHandler entry, Access access = Access::Open);
    // Serves every path that starts with `prefix`.
    RouteTable& addPrefix(std::string prefix, Methods methods, Handler handler, Access access = Access::Open);
    RouteTable& addPrefix(std::string prefix, Methods methods, BoundHandler entry, Access access = Access::Open);

    struct Served {
        std::string path;
        std::vector<std::string> operations;  // empty for a route of the server's own
    };
    // Every route's path with the bound operations it runs, in table order.
    std::vector<Served> served() const;

    enum class Outcome { Found, NoSuchPath, MethodNotAllowed };
    struct Lookup {
        Outcome outcome = Outcome::NoSuchPath;
        const Handler* handler = nullptr;
        Access access = Access::Open;
    };
    Lookup find(std::string_view path, std::string_view method) const;

private:
    struct Route {
        std::string path;
        bool prefix = false;
        Methods methods = Methods::Any;
        Access access = Access::Open;
        Handler handler;
        std::vector<std::string> operations;
    };
    std::vector<Route> routes_;
};

}  // namespace velmora::devserver
