/*
 * Serves the raid log queries of the developer server under /api/wcl. A handler takes its
 * arguments from the query or the report path, passes them by position as a JSON array to a
 * backend operation and sends the result on as JSON. Failures differ: character parses derive the
 * status from the error, encounter rankings answer as if there were none, and the fight endpoints
 * send 500. The handlers keep no state between requests.
 */
#include <fmt/format.h>

#include "app/app.hpp"
#include "app/bindings.hpp"
#include "core/log.hpp"
#include "devserver/report_route.hpp"
#include "devserver/routes.hpp"

namespace velmora::devserver {
namespace {

using nlohmann::json;

Answer characterParses(const Backend& backend, const Call& call) {
    auto result = backend.bindings.call(
        "WCLGetCharacterParses", json::array({call.queryText("region"), call.queryText("realm"), call.queryText("name"),
                                              call.queryInteger("zoneId"), call.queryText("metric", "dps")}));
    if (result) return Answer::json(*result);
    return Answer::error(statusOf(result.error(), 500), result.error().message());
}

Answer encounterRankings(const Backend& backend, const Call& call) {
    const std::string region = call.queryText("region"), realm = call.queryText("realm"), name = call.queryText("name");
    const int64_t encounter = call.queryInteger("encounterId");
    const std::string metric = call.queryText("metric", "dps");
    log::info("[DEV] Fetching encounter rankings: region={} realm={} name={} encounter={} metric={}", region, realm,
              name, encounter, metric);
    auto result = backend.bindings.call("WCLGetEncounterRankings", json::array({region, realm, name, encounter, metric}));
    if (!result) {
        log::info("[DEV] Encounter rankings error: {}", result.error().message());
        // The page shows "no rankings" rather than an error.
        return Answer::json(json{{"encounterRankings", nullptr}, {"name", name}});
    }
    // The doubled braces print as single ones. A missing key is logged with its default, so an
    // answer without "id" shows ID:0. The contains() test has to come before the [] access: on a
    // JSON object that is not const, [] would insert a null "encounterRankings", and the answer
    // sent below would change with it.
    log::info("[DEV] Encounter rankings success: {{ID:{} Name:{} ClassID:{} EncounterRankings:{}}}",
              result->value("id", int64_t{0}), result->value("name", std::string()), result->value("classID", int64_t{0}),
              result->contains("encounterRankings") ? (*result)["encounterRankings"].dump() : "null");
    return Answer::json(*result);
}

Answer fightSummary(const Backend& backend, const ReportPath& report, const Call& call) {
    const std::string player = call.queryText("playerName");
    log::info("[DEV] Fetching fight summary: code={} fightID={} playerName={}", report.code, report.fightId, player);
    auto result = backend.bindings.call("WCLGetFightSummary", json::array({report.code, report.fightId, player}));
    if (!result) {
        log::info("[DEV] Fight summary error: {}", result.error().message());
        // The failure goes out as a JSON object with the message under "error", and the status is
        // then set to 500 by hand, whatever kind of error the backend reported.
        Answer answer = Answer::json(json{{"error", result.error().message()}});
        answer.status = 500;
        return answer;
    }
    return Answer::json(*result);
}

// Builds the handler shared by the table and graph endpoints, which differ just in the operation
// they call. The returned function owns copies of both texts, because it lives on in the route
// table after this call has ended. `what` serves the log line alone.
ReportEndpoint fightData(std::string operation, std::string what) {
    return [operation = std::move(operation), what = std::move(what)](const Backend& backend, const ReportPath& report,
                                                                      const Call& call) {
        // Without a dataType in the query the operation is asked for "DamageDone".
        auto result = backend.bindings.call(operation, json::array({report.code, report.fightId,
                                                                    call.queryText("dataType", "DamageDone"),
                                                                    call.queryInteger("sourceId")}));
        if (!result) {
            log::info("[DEV] Fight {} error: {}", what, result.error().message());
            return Answer::error(500, result.error().message());
        }
        return Answer::json(*result);
    };
}

}  // namespace

void addRaidLogRoutes(RouteTable& routes) {
    routes.add("/api/wcl/health", Methods::Any, bound("WCLCheckHealth"))
        .add("/api/wcl/zones", Methods::Any,
             bound("WCLGetZones", [](const Call& call) { return json::array({call.queryInteger("expansionId")}); }))
        .add("/api/wcl/character/parses", Methods::Any, serving({"WCLGetCharacterParses"}, characterParses))
        .add("/api/wcl/character/encounter", Methods::Any,
             serving({"WCLGetEncounterRankings"}, encounterRankings));
    // One prefix covers the paths of every report, and the last argument maps an endpoint name to
    // its handler. The list given to serving() names the operations those three handlers call, so
    // a new endpoint needs an entry in both places.
    routes.addPrefix(std::string(reportPrefix), Methods::Any,
                     serving({"WCLGetFightSummary", "WCLGetFightTable", "WCLGetFightGraph"},
                             reportRoute({{"summary", fightSummary},
                                          {"table", fightData("WCLGetFightTable", "table")},
                                          {"graph", fightData("WCLGetFightGraph", "graph")}})));
}

}  // namespace velmora::devserver
