// The raid-log proxy's requests. Every caller text goes into the URL encoded
// (a path segment or a query value), so none can change the path or add keys.

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "cloud/client.hpp"
#include "cloud/response.hpp"
#include "core/json_read.hpp"
#include "net/http_client.hpp"

namespace velmora::cloud {
namespace {

// Each part is escaped on its own, so a slash inside one becomes %2F and cannot start a new
// segment: "a/b", "c", "d" give /api/wcl/character/a%2Fb/c/d. The parse and ranking requests
// append their own segments to this result, so it must stay free of a query.
std::string characterPath(std::string_view c1, std::string_view c2, std::string_view c3) {
    return "/api/wcl/character/" + escapeSegment(c1) + "/" + escapeSegment(c2) + "/" + escapeSegment(c3);
}

// `what` goes in unescaped and must be a plain literal, as "summary", "table" and "graph" are
// below. Code "abc", fight 3 and "table" give /api/wcl/report/abc/fight/3/table.
std::string fightPath(std::string_view code, int64_t fightID, std::string_view what) {
    return fmt::format("/api/wcl/report/{}/fight/{}/{}", escapeSegment(code), fightID, what);
}

// A fight's table or graph of one kind of event, for one actor when sourceID > 0.
std::string fightDataPath(std::string_view code, int64_t fightID, std::string_view what,
                          std::string_view dataType, int64_t sourceID) {
    // dataType is sent even when empty, which lets the optional key after it start with '&' in
    // every case.
    std::string path = fightPath(code, fightID, what) + "?dataType=" + net::escapeQueryValue(dataType);
    // Zero or a negative number means no actor filter and leaves the key out: 7 adds &sourceId=7,
    // 0 adds nothing.
    if (sourceID > 0) path += fmt::format("&sourceId={}", sourceID);
    return path;
}

// A report or fight that the proxy does not know is said so; any other failure
// shows what the proxy answered.
ResponseMessages fightMessages(const char* transport) {
    // interpret tests the special status first, so a 404 gives just this text, without the body. A
    // 500 with body "oops" reads "API returned status 500: oops".
    return {.transport = transport,
            .specialStatus = 404,
            .special = "report or fight not found",
            .withBody = true};
}

}  // namespace

// The empty token means no Authorization header, so this works before sign-in. interpret is
// bypassed because it turns a status other than 200 into an error before the body is read.
Result<WCLHealthResponse> Client::WCLHealthCheck() const {
    auto response = send("GET", "/api/wcl/health", nullptr, {});
    if (!response) return failWrapped("WCL health check failed", response.error());
    // Decoded whatever the status: an unhealthy proxy still says what it knows.
    auto decoded = jsonread::decode<WCLHealthResponse>(response->body);
    // Only a body that does not decode makes an answered request fail here, and the error then
    // carries the decoder's reason, not the status.
    if (!decoded) return failWrapped("failed to decode response", decoded.error());
    return decoded;
}

// An expansionID of zero or less asks without a filter: 2 gives /api/wcl/zones?expansionId=2, 0
// gives the bare path.
Result<std::vector<WCLZone>> Client::WCLGetZones(int64_t expansionID) const {
    std::string path = "/api/wcl/zones";
    if (expansionID > 0) path += fmt::format("?expansionId={}", expansionID);
    // GetAuthToken returns a copy, so a token set while this request runs counts from the next
    // request on. No status is special here: a 404 reads "API returned status 404", still with
    // kind NotFound.
    return interpret<std::vector<WCLZone>>(send("GET", path, nullptr, GetAuthToken()),
                                           {"failed to get zones"});
}

Result<WCLCharacter> Client::WCLGetCharacter(std::string_view c1, std::string_view c2,
                                             std::string_view c3) const {
    // The 404 text replaces the generic status message, and the error keeps kind NotFound, so
    // callers can tell an unknown character from an outage without comparing texts.
    return interpret<WCLCharacter>(
        send("GET", characterPath(c1, c2, c3), nullptr, GetAuthToken()),
        {.transport = "failed to get character", .specialStatus = 404, .special = "character not found"});
}

Result<WCLCharacterParses> Client::WCLGetCharacterParses(std::string_view c1, std::string_view c2,
                                                         std::string_view c3, int64_t zoneID,
                                                         std::string_view metric) const {
    // metric is always present, even when empty, so zoneId can follow with '&'.
    std::string path = characterPath(c1, c2, c3) + "/parses?metric=" + net::escapeQueryValue(metric);
    if (zoneID > 0) path += fmt::format("&zoneId={}", zoneID);
    return interpret<WCLCharacterParses>(
        send("GET", path, nullptr, GetAuthToken()),
        {.transport = "failed to get parses", .specialStatus = 404, .special = "character not found"});
}

Result<WCLEncounterRankings> Client::WCLGetEncounterRankings(std::string_view c1, std::string_view c2,
                                                             std::string_view c3, int64_t encounterID,
                                                             std::string_view metric) const {
    // Unlike a zone, the encounter is part of the path and has no "not given" value: 0 is sent as
    // /encounter/0.
    const std::string path = characterPath(c1, c2, c3) + fmt::format("/encounter/{}", encounterID) +
                             "?metric=" + net::escapeQueryValue(metric);
    return interpret<WCLEncounterRankings>(send("GET", path, nullptr, GetAuthToken()),
                                           {.transport = "failed to get encounter rankings",
                                            .specialStatus = 404,
                                            .special = "character or encounter not found"});
}

Result<WCLReport> Client::WCLGetReport(std::string_view code) const {
    return interpret<WCLReport>(
        send("GET", "/api/wcl/report/" + escapeSegment(code), nullptr, GetAuthToken()),
        {.transport = "failed to get report", .specialStatus = 404, .special = "report not found"});
}

Result<WCLWorldRankings> Client::WCLGetWorldRankings(int64_t encounterID, std::string_view className,
                                                     std::string_view specName, std::string_view metric,
                                                     int64_t page) const {
    // metric and page are always sent, page without a range check. The two names are added only
    // when not empty: encounter 5, "dps", page 1 and class "Mage" without a spec end in
    // /5?metric=dps&page=1&className=Mage.
    std::string path = fmt::format("/api/wcl/rankings/encounter/{}?metric={}&page={}", encounterID,
                                   net::escapeQueryValue(metric), page);
    if (!className.empty()) path += "&className=" + net::escapeQueryValue(className);
    if (!specName.empty()) path += "&specName=" + net::escapeQueryValue(specName);
    return interpret<WCLWorldRankings>(send("GET", path, nullptr, GetAuthToken()),
                                       {.transport = "failed to get world rankings",
                                        .specialStatus = 404,
                                        .special = "encounter not found"});
}

Result<WCLFightSummary> Client::WCLGetFightSummary(std::string_view code, int64_t fightID,
                                                   std::string_view playerName) const {
    std::string path = fightPath(code, fightID, "summary");
    // This is the only query key, hence the '?'. Without a name the summary is requested with no
    // query at all.
    if (!playerName.empty()) path += "?playerName=" + net::escapeQueryValue(playerName);
    return interpret<WCLFightSummary>(send("GET", path, nullptr, GetAuthToken()),
                                      fightMessages("failed to get fight summary"));
}

Result<WCLFightTable> Client::WCLGetFightTable(std::string_view code, int64_t fightID,
                                               std::string_view dataType, int64_t sourceID) const {
    // Differs from the graph request only in the path's last segment and the decoded type; both
    // share the path builder and the 404 text.
    return interpret<WCLFightTable>(
        send("GET", fightDataPath(code, fightID, "table", dataType, sourceID), nullptr, GetAuthToken()),
        fightMessages("failed to get fight table"));
}

Result<WCLFightGraph> Client::WCLGetFightGraph(std::string_view code, int64_t fightID,
                                               std::string_view dataType, int64_t sourceID) const {
    return interpret<WCLFightGraph>(
        send("GET", fightDataPath(code, fightID, "graph", dataType, sourceID), nullptr, GetAuthToken()),
        fightMessages("failed to get fight graph"));
}

}  // namespace velmora::cloud
