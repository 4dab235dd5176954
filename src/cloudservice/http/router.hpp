#pragma once
// The service's one route table. Each area adds its routes; a request is
// answered by the first route, in the order added, whose path and method fit.
// A path that routes serve only with other methods is answered 405 with the
// methods they have, any other path 404.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cloudservice/http/reply.hpp"
#include "cloudservice/http/request.hpp"

namespace velmora::cloudservice {

// The decoded values of a route's {name} segments.
class PathParams {
public:
    void add(std::string name, std::string value) { values_.emplace_back(std::move(name), std::move(value)); }
    // "" for a name the route does not have.
    const std::string& operator[](std::string_view name) const;

private:
    std::vector<std::pair<std::string, std::string>> values_;
};

// Whom a route serves. The program's client is no browser: a request of it
// that a page of some site sends (it carries an Origin) is refused, and so is
// a post that is not JSON.
enum class Audience { Anyone, Program };

class Router {
public:
    using Handler = std::function<Reply(const Request&)>;
    using ParamHandler = std::function<Reply(const Request&, const PathParams&)>;

    // `pattern` holds literal segments, "{name}" for any one segment, and a
    // last "*" for one or more further ones. A GET route answers HEAD too.
    void add(std::string method, std::string_view pattern, ParamHandler handler,
             Audience audience = Audience::Anyone);
    void add(std::string method, std::string_view pattern, Handler handler,
             Audience audience = Audience::Anyone);
    // Every path that starts with `prefix` is the program's, served or not, so
    // an unknown one is refused to a browser just as a known one is.
    void reserveForProgram(std::string_view prefix);

    // Never throws: what a handler throws is answered 500.
    Reply handle(const Request& request) const;

private:
    struct Segment {
        enum class Kind { Literal, Param, Rest } kind;
        std::string text;  // the literal, or the parameter's name
    };
    using Pattern = std::vector<Segment>;
    struct Route {
        std::string method;
        Pattern pattern;
        ParamHandler handler;
        Audience audience;
    };

    static Pattern parse(std::string_view pattern);
    static bool matches(const Pattern& pattern, const std::vector<std::string>& segments, PathParams* params);
    bool forProgram(const std::vector<std::string>& segments) const;
    Reply route(const Request& request) const;

    std::vector<Route> routes_;
    std::vector<std::vector<std::string>> programPrefixes_;
};

}  // namespace velmora::cloudservice
