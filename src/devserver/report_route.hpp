#pragma once
// The Warcraft Logs fight route: /api/wcl/report/{code}/fight/{id}/{endpoint}.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "devserver/route.hpp"

namespace velmora::devserver {

inline constexpr std::string_view reportPrefix = "/api/wcl/report/";

struct ReportPath {
    std::string code;
    int64_t fightId = 0;  // 0 when the path's fight id is not a number
    std::string endpoint;
};

// Fails with "Invalid path" when fewer than four segments follow the prefix.
Result<ReportPath> parseReportPath(std::string_view path);

using ReportEndpoint = std::function<Answer(const Backend&, const ReportPath&, const Call&)>;

// The route for the prefix: parses, logs, and hands the request to the
// endpoint of that name ("graph", "table", "summary"); others answer 404.
Handler reportRoute(std::map<std::string, ReportEndpoint, std::less<>> endpoints);

}  // namespace velmora::devserver
