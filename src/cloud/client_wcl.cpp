// The raid-log proxy's requests. Every caller text goes into the URL encoded
// (a path segment or a query value), so none can change the path or add keys.

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "cloud/client.hpp"
#include "cloud/json_read.hpp"
#include "net/http_client.hpp"

namespace velmora::cloud {
namespace {

enum class OtherStatus { Plain, WithBody };

struct Messages {
    const char* transport;
    const char* notFound;  // null: a 404 is like any other status
    OtherStatus other = OtherStatus::Plain;
};

std::string characterPath(std::string_view c1, std::string_view c2, std::string_view c3) {
    return "/api/wcl/character/" + escapeSegment(c1) + "/" + escapeSegment(c2) + "/" + escapeSegment(c3);
}

std::string fightPath(std::string_view code, int64_t fightID, std::string_view what) {
    return fmt::format("/api/wcl/report/{}/fight/{}/{}", escapeSegment(code), fightID, what);
}

template <typename T>
Result<T> interpret(Result<net::Response> response, const Messages& messages) {
    if (!response) return failWrapped(messages.transport, response.error());
    const long status = response->status;
    if (status == 404 && messages.notFound) return fail(messages.notFound);
    if (status != 200) {
        if (messages.other == OtherStatus::WithBody)
            return fail(fmt::format("API returned status {}: {}", status, response->body));
        return fail(fmt::format("API returned status {}", status));
    }
    auto decoded = jsonread::decode<T>(response->body);
    if (!decoded) return failWrapped("failed to decode response", decoded.error());
    return decoded;
}

}  // namespace

Result<WCLHealthResponse> Client::WCLHealthCheck() const {
    auto response = send("GET", "/api/wcl/health", nullptr, {});
    if (!response) return failWrapped("WCL health check failed", response.error());
    // Decoded whatever the status: an unhealthy proxy still says what it knows.
    auto decoded = jsonread::decode<WCLHealthResponse>(response->body);
    if (!decoded) return failWrapped("failed to decode response", decoded.error());
    return decoded;
}

Result<std::vector<WCLZone>> Client::WCLGetZones(int64_t expansionID) const {
    std::string path = "/api/wcl/zones";
    if (expansionID > 0) path += fmt::format("?expansionId={}", expansionID);
    return interpret<std::vector<WCLZone>>(send("GET", path, nullptr, GetAuthToken()),
                                           {"failed to get zones", nullptr});
}

Result<WCLCharacter> Client::WCLGetCharacter(std::string_view c1, std::string_view c2, std::string_view c3) const {
    return interpret<WCLCharacter>(send("GET", characterPath(c1, c2, c3), nullptr, GetAuthToken()),
                                   {"failed to get character", "character not found"});
}

Result<WCLCharacterParses> Client::WCLGetCharacterParses(std::string_view c1, std::string_view c2,
                                                         std::string_view c3, int64_t zoneID,
                                                         std::string_view metric) const {
    std::string path = characterPath(c1, c2, c3) + "/parses?metric=" + net::escapeQueryValue(metric);
    if (zoneID > 0) path += fmt::format("&zoneId={}", zoneID);
    return interpret<WCLCharacterParses>(send("GET", path, nullptr, GetAuthToken()),
                                         {"failed to get parses", "character not found"});
}

Result<WCLEncounterRankings> Client::WCLGetEncounterRankings(std::string_view c1, std::string_view c2,
                                                             std::string_view c3, int64_t encounterID,
                                                             std::string_view metric) const {
    const std::string path = characterPath(c1, c2, c3) + fmt::format("/encounter/{}", encounterID) +
                             "?metric=" + net::escapeQueryValue(metric);
    return interpret<WCLEncounterRankings>(
        send("GET", path, nullptr, GetAuthToken()),
        {"failed to get encounter rankings", "character or encounter not found"});
}

Result<WCLReport> Client::WCLGetReport(std::string_view code) const {
    return interpret<WCLReport>(send("GET", "/api/wcl/report/" + escapeSegment(code), nullptr, GetAuthToken()),
                                {"failed to get report", "report not found"});
}

Result<WCLWorldRankings> Client::WCLGetWorldRankings(int64_t encounterID, std::string_view className,
                                                     std::string_view specName, std::string_view metric,
                                                     int64_t page) const {
    std::string path = fmt::format("/api/wcl/rankings/encounter/{}?metric={}&page={}", encounterID,
                                   net::escapeQueryValue(metric), page);
    if (!className.empty()) path += "&className=" + net::escapeQueryValue(className);
    if (!specName.empty()) path += "&specName=" + net::escapeQueryValue(specName);
    return interpret<WCLWorldRankings>(send("GET", path, nullptr, GetAuthToken()),
                                       {"failed to get world rankings", "encounter not found"});
}

Result<WCLFightSummary> Client::WCLGetFightSummary(std::string_view code, int64_t fightID,
                                                   std::string_view playerName) const {
    std::string path = fightPath(code, fightID, "summary");
    if (!playerName.empty()) path += "?playerName=" + net::escapeQueryValue(playerName);
    return interpret<WCLFightSummary>(
        send("GET", path, nullptr, GetAuthToken()),
        {"failed to get fight summary", "report or fight not found", OtherStatus::WithBody});
}

Result<WCLFightTable> Client::WCLGetFightTable(std::string_view code, int64_t fightID, std::string_view dataType,
                                               int64_t sourceID) const {
    std::string path = fightPath(code, fightID, "table") + "?dataType=" + net::escapeQueryValue(dataType);
    if (sourceID > 0) path += fmt::format("&sourceId={}", sourceID);
    return interpret<WCLFightTable>(
        send("GET", path, nullptr, GetAuthToken()),
        {"failed to get fight table", "report or fight not found", OtherStatus::WithBody});
}

Result<WCLFightGraph> Client::WCLGetFightGraph(std::string_view code, int64_t fightID, std::string_view dataType,
                                               int64_t sourceID) const {
    std::string path = fightPath(code, fightID, "graph") + "?dataType=" + net::escapeQueryValue(dataType);
    if (sourceID > 0) path += fmt::format("&sourceId={}", sourceID);
    return interpret<WCLFightGraph>(
        send("GET", path, nullptr, GetAuthToken()),
        {"failed to get fight graph", "report or fight not found", OtherStatus::WithBody});
}

}  // namespace velmora::cloud
