/*
 * Patterns are split into segments when a route is added, and each request's segments are then
 * compared with them in that order. A path that belongs to the program must first pass the browser
 * check, whatever its method and whether or not a route serves it. Routes and prefixes are read
 * without a lock, so all of them must be added before requests are handled on several threads.
 */
#include "cloudservice/http/router.hpp"

#include <algorithm>
#include <exception>
#include <optional>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "cloudservice/http/web.hpp"
#include "core/log.hpp"

namespace velmora::cloudservice {
namespace {

// Parameters may follow the type, as in "application/json;charset=utf-8", but a longer type name
// such as "application/jsonp" does not fit.
bool isJson(const Request& request) {
    const std::string type = request.header("content-type");
    return type == "application/json" || type.starts_with("application/json;");
}

// Any Origin is refused, whatever site it names. Asking for JSON matters because a browser form
// cannot send that type. An empty result lets the request go on.
std::optional<Reply> refusedToBrowsers(const Request& request) {
    if (!request.header("origin").empty()) return Reply::error(403, "cross-origin requests are not allowed");
    if (request.method == "POST" && !isJson(request))
        return Reply::error(415, "expected Content-Type: application/json");
    return std::nullopt;
}

bool accepts(const std::string& routeMethod, const std::string& method) {
    return routeMethod == method || (routeMethod == "GET" && method == "HEAD");
}

}  // namespace

// The shared empty string gives an unknown name something to refer to after the call; other
// references last as long as these params.
const std::string& PathParams::operator[](std::string_view name) const {
    static const std::string none;
    auto it = std::find_if(values_.begin(), values_.end(), [&](const auto& v) { return v.first == name; });
    return it == values_.end() ? none : it->second;
}

Router::Pattern Router::parse(std::string_view pattern) {
    Pattern out;
    for (std::string& segment : pathSegments(pattern)) {
        if (segment == "*") {
            out.push_back({Segment::Kind::Rest, {}});
        } else if (segment.size() > 2 && segment.front() == '{' && segment.back() == '}') {
            out.push_back({Segment::Kind::Param, segment.substr(1, segment.size() - 2)});
        } else {
            out.push_back({Segment::Kind::Literal, std::move(segment)});
        }
    }
    return out;
}

// `params` may be null when only the fit matters. Values are added along the way, so a failed
// match can leave some behind, and each route needs a fresh object.
bool Router::matches(const Pattern& pattern, const std::vector<std::string>& segments, PathParams* params) {
    for (size_t i = 0; i < pattern.size(); ++i) {
        const Segment& s = pattern[i];
        if (s.kind == Segment::Kind::Rest) return segments.size() > i;
        if (i >= segments.size()) return false;
        if (s.kind == Segment::Kind::Literal && s.text != segments[i]) return false;
        if (s.kind == Segment::Kind::Param && params) params->add(s.text, segments[i]);
    }
    return segments.size() == pattern.size();
}

void Router::add(std::string method, std::string_view pattern, ParamHandler handler, Audience audience) {
    routes_.push_back({std::move(method), parse(pattern), std::move(handler), audience});
}

void Router::add(std::string method, std::string_view pattern, Handler handler, Audience audience) {
    add(std::move(method), pattern,
        ParamHandler(
            [handler = std::move(handler)](const Request& r, const PathParams&) { return handler(r); }),
        audience);
}

void Router::reserveForProgram(std::string_view prefix) { programPrefixes_.push_back(pathSegments(prefix)); }

bool Router::forProgram(const std::vector<std::string>& segments) const {
    for (const auto& prefix : programPrefixes_) {
        // Whole segments are compared, so the prefix "/api" covers "/api/x" but not "/apix". The
        // size test keeps std::equal from reading past a shorter path.
        if (segments.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), segments.begin()))
            return true;
    }
    return std::any_of(routes_.begin(), routes_.end(), [&](const Route& r) {
        // The method is left out: one program route makes its path the program's for every method.
        return r.audience == Audience::Program && matches(r.pattern, segments, nullptr);
    });
}

Reply Router::handle(const Request& request) const {
    try {
        if (forProgram(request.segments)) {
            if (auto refused = refusedToBrowsers(request)) return std::move(*refused);
        }
        return route(request);
    } catch (const std::exception& e) {
        log::info("Warning: request failed: {}", e.what());
        return Reply::error(500, "internal error");
    }
}

// The first fit wins, so "/items/{id}" added before "/items/new" also takes "new". A route with
// the wrong method does not end the search; its method is noted once for the Allow header, such as
// "GET, POST" in answer to a DELETE.
Reply Router::route(const Request& request) const {
    std::vector<std::string_view> allowed;
    for (const Route& r : routes_) {
        PathParams params;
        if (!matches(r.pattern, request.segments, &params)) continue;
        if (accepts(r.method, request.method)) return r.handler(request, params);
        if (std::find(allowed.begin(), allowed.end(), r.method) == allowed.end()) allowed.push_back(r.method);
    }
    if (allowed.empty()) return Reply::error(404, "not found");
    return Reply::error(405, "method not allowed")
        .header("Allow", fmt::format("{}", fmt::join(allowed, ", ")));
}

}  // namespace velmora::cloudservice
