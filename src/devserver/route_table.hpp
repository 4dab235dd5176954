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

class RouteTable {
public:
    // A plain Handler runs no bound operation (health, the event stream); a
    // BoundHandler names those it runs.
    RouteTable& add(std::string path, Methods methods, Handler handler);
    RouteTable& add(std::string path, Methods methods, BoundHandler entry);
    // Serves every path that starts with `prefix`.
    RouteTable& addPrefix(std::string prefix, Methods methods, Handler handler);
    RouteTable& addPrefix(std::string prefix, Methods methods, BoundHandler entry);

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
    };
    Lookup find(std::string_view path, std::string_view method) const;

private:
    struct Route {
        std::string path;
        bool prefix = false;
        Methods methods = Methods::Any;
        Handler handler;
        std::vector<std::string> operations;
    };
    std::vector<Route> routes_;
};

}  // namespace velmora::devserver
