/*
 * Splits a fight path into its segments and picks the endpoint from a map that the returned
 * handler owns, answering 400 for too few segments and 404 for an unknown name.
 */
#include "devserver/report_route.hpp"

#include <vector>

#include "core/log.hpp"

namespace velmora::devserver {

Result<ReportPath> parseReportPath(std::string_view path) {
    if (path.starts_with(reportPrefix)) path.remove_prefix(reportPrefix.size());
    std::vector<std::string_view> parts;
    while (true) {
        auto slash = path.find('/');
        parts.push_back(path.substr(0, slash));
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    // "/api/wcl/report/abc/fight/7/table" gives "abc", "fight", "7" and "table"; segments after
    // the fourth are ignored.
    if (parts.size() < 4) return fail("Invalid path");
    ReportPath report{std::string(parts[0]), 0, std::string(parts[3])};
    // The reset is needed because parseInteger can store a number and still fail: "12x" leaves 12
    // behind.
    if (!parseInteger(parts[2], report.fightId)) report.fightId = 0;
    return report;
}

Handler reportRoute(std::map<std::string, ReportEndpoint, std::less<>> endpoints) {
    return [endpoints = std::move(endpoints)](const Backend& backend, const Call& call) {
        auto report = parseReportPath(call.path);
        if (!report) return Answer::error(400, report.error().message());
        log::info("[DEV] Fight analysis request: code={} fightID={} endpoint={}", report->code, report->fightId,
                  report->endpoint);
        auto it = endpoints.find(report->endpoint);
        if (it == endpoints.end()) return Answer::error(404, "Unknown endpoint");
        return it->second(backend, *report, call);
    };
}

}  // namespace velmora::devserver
